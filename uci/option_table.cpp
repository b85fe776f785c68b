// The engine's options as rows of one table.
#include "uci/option_table.h"

#include "uci/words.h"

namespace {

// The largest value of a spin option.
int64_t option_max(const Uci_option& option) {
  // When max_of is set, max is ignored. The function is called afresh for the listing, the range
  // check and the refusal text, so it must give the same answer each time for these to agree.
  return option.max_of != nullptr ? option.max_of() : option.max;
}

// The number of a combo's choices.
int choice_count(const Uci_option& option) {
  int count = 0;
  while (count < MAX_CHOICES && option.choices[count] != nullptr) ++count;
  return count;
}

// A combo's choices as a sentence: "Strong or Classic", "A, B or C".
std::string choices_text(const Uci_option& option) {
  const int count = choice_count(option);
  std::string text;
  for (int i = 0; i < count; ++i) {
    // With three choices, i = 1 puts ", " before the second and i = 2, the last, puts " or "
    // before the third: "A, B or C".
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += option.choices[i];
  }
  return text;
}

// "true" or "false", as a check is listed and read.
const char* check_text(int64_t value) { return value != 0 ? "true" : "false"; }

// Stores a value in the option's field of `options`.
void store(const Uci_option& option, const Option_value& value, Uci_options& options) {
  switch (option.type) {
    case Option_type::check:
      options.*option.flag = value.number != 0;
      break;
    case Option_type::spin:
      // A spin without a field of its own lives in the search parameters, so its row must set
      // `parameter`: the default of -1 is no valid index.
      if (option.number == nullptr)
        options.parameters.*strong::PARAMETER_ROWS[option.parameter].field = int(value.number);
      else
        options.*option.number = value.number;
      break;
    case Option_type::combo:
      options.*option.number = value.number;
      break;
    case Option_type::string:
      options.*option.text = value.text;
      break;
    // A button has no field; all its effect comes from its action.
    case Option_type::button:
      break;
  }
}

}  // namespace

std::string option_line(const Uci_option& option) {
  std::string line = std::string("option name ") + option.name + " type ";
  switch (option.type) {
    case Option_type::check:
      return line + "check default " + check_text(option.default_number);
    case Option_type::spin:
      return line + "spin default " + std::to_string(option.default_number) + " min " +
             std::to_string(option.min) + " max " + std::to_string(option_max(option));
    case Option_type::combo:
      line += "combo default ";
      // The default is an index into the choices, so it must be below their count.
      line += option.choices[option.default_number];
      for (int i = 0; i < choice_count(option); ++i)
        line += std::string(" var ") + option.choices[i];
      return line;
    case Option_type::button:
      return line + "button";
    case Option_type::string:
      // An empty default is listed as "<empty>", the same word read_option_value turns back into
      // an empty text.
      return line + "string default " + (*option.default_text ? option.default_text : "<empty>");
  }
  return line;
}

const Uci_option* find_option(std::span<const Uci_option> table, const std::string& name) {
  // Both names are lowered, so "hash" finds "Hash"; if two rows differ only in case, the first
  // wins.
  const std::string key = lower(name);
  for (const Uci_option& option : table)
    if (lower(option.name) == key) return &option;
  return nullptr;
}

bool read_option_value(const Uci_option& option, bool has_value, const std::string& value,
                       Option_value* read, std::string* why) {
  const std::string name = option.name;
  const std::string refused = ", not '" + value + "'";
  switch (option.type) {
    case Option_type::check: {
      const std::string answer = lower(value);  // "True" and "FALSE" are meant as well
      if (answer != "true" && answer != "false") {
        *why = name + " takes true or false" + refused;
        return false;
      }
      read->number = answer == "true" ? 1 : 0;
      return true;
    }
    case Option_type::spin:
      if (!parse_number(value, option.min, option_max(option), &read->number)) {
        *why = name + " takes " + std::to_string(option.min) + " to " +
               std::to_string(option_max(option)) + refused;
        return false;
      }
      return true;
    case Option_type::combo: {
      const std::string answer = lower(value);
      for (int i = 0; i < choice_count(option); ++i)
        if (answer == lower(option.choices[i])) {
          // The index is what gets stored, so reordering a row's choices changes the meaning of
          // its default and of the field. With Strong and Classic, "classic" gives 1.
          read->number = i;
          return true;
        }
      *why = name + " takes " + choices_text(option) + refused;
      return false;
    }
    case Option_type::button:
      return true;  // a value after a button means nothing
    case Option_type::string:
      // Only a missing `value` is refused here; one followed by nothing is accepted as the empty
      // text.
      if (!has_value) {
        *why = name + " needs a value";
        return false;
      }
      read->text = value == "<empty>" ? "" : value;
      return true;
  }
  return false;
}

void set_option_value(Uci_session& session, const Uci_option& option, const Option_value& value) {
  // The action must come before the store, since it may compare the new value with the old one
  // still in session.options. Without an action the value is stored directly.
  if (option.action != nullptr && !option.action(session, value)) return;
  store(option, value, session.options);
}

void set_option_defaults(std::span<const Uci_option> table, Uci_options& options) {
  for (const Uci_option& option : table) {
    Option_value value;
    value.number = option.default_number;
    // Both members are filled whatever the type, as store picks the one it needs. default_text
    // must therefore never be null, even for a spin or a button.
    value.text = option.default_text;
    store(option, value, options);
  }
}
