// The engine's options as rows of one table: an option's name, type, default, range, the field
// that holds its value and the action a new value sets off.  The `uci` listing and `setoption`
// are both driven from the rows, so that a new option is one more row.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "search/parameters.h"
#include "uci/session.h"

// The kinds of option the protocol knows.
enum class Option_type { check, spin, combo, button, string };

// A value read for an option, before it is stored.
struct Option_value {
  int64_t number = 0;  // check: 1 for true, 0 for false; spin: the number; combo: choice's index
  std::string text;    // string: the text ("<empty>" is read as the empty text)
};

constexpr int MAX_CHOICES = 4;  // the most choices a combo offers

// One option.  Only the members of its type are set; rows are written with designated
// initialisers, so that each names what it sets.  The action runs on every value setoption
// accepts, before the value is stored (the field still holds the one before); it may refuse the
// value, after telling the GUI why, and the value is then not stored.  A button has only it.
struct Uci_option {
  const char* name;                        // as listed; setoption finds it whatever the case
  Option_type type;                        // how it is listed and how its values are read
  int64_t default_number = 0;              // check: 1 or 0; spin: the value; combo: choice's index
  const char* default_text = "";           // string: the default text
  int64_t min = 0;                         // spin: the least value
  int64_t max = 0;                         // spin: the largest value, unless max_of is set
  int64_t (*max_of)() = nullptr;           // spin: the largest value, when the machine decides it
  const char* choices[MAX_CHOICES] = {};   // combo: its choices as listed, null after the last
  bool Uci_options::*flag = nullptr;       // check: the field that holds the value
  int64_t Uci_options::*number = nullptr;  // spin: the field; combo: the field of choice's index
  std::string Uci_options::*text = nullptr;                     // string: the field
  bool (*action)(Uci_session&, const Option_value&) = nullptr;  // false refuses; null: only stored
  int parameter = -1;  // spin without `number`: the row of strong::PARAMETER_ROWS whose field of
                       // Uci_options::parameters holds the value
};

// The strong search's parameter of row `index` of strong::PARAMETER_ROWS as a spin option of the
// row's name, default and range, held in its field of Uci_options::parameters.  The engine built
// with KESTRAN_TUNE offers every row so.
constexpr Uci_option parameter_option(int index) {
  const strong::Parameter_row& row = strong::PARAMETER_ROWS[index];
  return {.name = row.name,
          .type = Option_type::spin,
          .default_number = row.default_value,
          .min = row.minimum,
          .max = row.maximum,
          .parameter = index};
}

// The line `uci` lists for the option: "option name Hash type spin default 6 min 1 max 1024".
std::string option_line(const Uci_option& option);
// The option of that name, whatever the case of its letters; null when there is none.
const Uci_option* find_option(std::span<const Uci_option> table, const std::string& name);
// Reads a setoption value for the option (`has_value`: the line had `value`, and `value` is what
// followed it).  False when the option's type does not take it, with the reason in *why (as in
// "Hash takes 1 to 1024, not 'lots'").
bool read_option_value(const Uci_option& option, bool has_value, const std::string& value,
                       Option_value* read, std::string* why);
// Runs the option's action on the value read (on the session's tables, library and game), then
// stores the value in the session's options unless the action refused it.
void set_option_value(Uci_session& session, const Uci_option& option, const Option_value& value);
// Stores each option's default in its field of `options`; no action runs.
void set_option_defaults(std::span<const Uci_option> table, Uci_options& options);
