// The option table's rows for the strong search's parameters: each listed as a spin option of
// its row's name, default and range, its values read within the range and refused outside it,
// and what is stored the session's parameters for the search.
#include "uci/option_table.h"

#include <gtest/gtest.h>

#include <string>

#include "uci/session.h"

namespace {

TEST(ParameterOptions, EveryRowIsASpinOptionOfItsRange) {
  Program program;
  Uci_session session(program);
  const strong::Parameters defaults;
  for (int i = 0; i < strong::PARAMETER_COUNT; ++i) {
    const strong::Parameter_row& row = strong::PARAMETER_ROWS[i];
    const Uci_option option = parameter_option(i);
    const std::string name = row.name;
    const strong::Parameters& stored = session.options.parameters;
    // Until it is set, the session holds the row's default.
    EXPECT_EQ(stored.*row.field, defaults.*row.field) << name;
    EXPECT_EQ(option_line(option),
              "option name " + name + " type spin default " + std::to_string(row.default_value) +
                  " min " + std::to_string(row.minimum) + " max " + std::to_string(row.maximum));
    // Both ends of the range are taken and stored in the row's own field, no other.
    for (const int value : {row.minimum, row.maximum}) {
      Option_value read;
      std::string why;
      ASSERT_TRUE(read_option_value(option, true, std::to_string(value), &read, &why)) << why;
      set_option_value(session, option, read);
      EXPECT_EQ(stored.*row.field, value) << name;
      for (int j = 0; j < i; ++j)
        EXPECT_EQ(stored.*strong::PARAMETER_ROWS[j].field, strong::PARAMETER_ROWS[j].maximum)
            << name << " changed " << strong::PARAMETER_ROWS[j].name;
      for (int j = i + 1; j < strong::PARAMETER_COUNT; ++j)
        EXPECT_EQ(stored.*strong::PARAMETER_ROWS[j].field, strong::PARAMETER_ROWS[j].default_value)
            << name << " changed " << strong::PARAMETER_ROWS[j].name;
    }
    // One past either end, and what is no number, are refused and leave the value as it was.
    for (const std::string& text :
         {std::to_string(row.minimum - 1), std::to_string(row.maximum + 1), std::string("x")}) {
      Option_value read;
      std::string why;
      EXPECT_FALSE(read_option_value(option, true, text, &read, &why)) << name << " " << text;
      EXPECT_EQ(why, name + " takes " + std::to_string(row.minimum) + " to " +
                         std::to_string(row.maximum) + ", not '" + text + "'");
    }
    EXPECT_EQ(stored.*row.field, row.maximum) << name;
  }
  // The defaults stored again (as a session starts) give every row its default back.
  Uci_option table[strong::PARAMETER_COUNT];
  for (int i = 0; i < strong::PARAMETER_COUNT; ++i) table[i] = parameter_option(i);
  set_option_defaults(table, session.options);
  for (const strong::Parameter_row& row : strong::PARAMETER_ROWS)
    EXPECT_EQ(session.options.parameters.*row.field, row.default_value) << row.name;
}

}  // namespace
