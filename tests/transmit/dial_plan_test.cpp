/*
 * Checks that DialQueueEntries turns a free-form dial field into keypad symbols: letters in either
 * case map to their keypad digits, a comma becomes five '.' pauses, and separators and any other
 * characters are dropped.
 */
#include "transmit/dial_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Joins the queue entries as characters, so each case can state its expected symbols as one
// string.
std::string Dialled(std::string_view number) {
  std::string symbols;
  for (const int entry : DialQueueEntries(number)) symbols += static_cast<char>(entry);
  return symbols;
}

TEST(DialQueueEntries, TranslatesTheDialField) {
  const struct {
    const char* field;
    const char* symbols;
  } cases[] = {
      {"555-1234", "5551234"},
      {"1-800-FLOWERS", "18003569377"},
      {"1-800-flowers", "18003569377"},
      {"ABCD", "2223"},
      {"PQRS TUV WXYZ", "77778889999"},
      {"9,1", "9.....1"},
      {"9.1", "9.1"},
      {"*#0", "*#0"},
      {"+44 (20) 7946-0018", "442079460018"},
      {"", ""},
      {"\xC4\xE4-~!", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(Dialled(c.field), c.symbols);
  }
}

}  // namespace
}  // namespace velmora
