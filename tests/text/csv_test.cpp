/*
 * Checks append_csv_row against fixed rows: commas between fields, a line feed at the end, quotes
 * only where a field needs them.
 */
#include "text/csv.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvRow, QuotesOnlyFieldsThatNeedIt) {
  struct row_case {
    std::initializer_list<std::string_view> fields;
    const char* row;
  };
  const row_case cases[] = {
      {{"a", "b c", " d "}, "a,b c, d \n"},
      {{"", "", "x"}, ",,x\n"},
      {{"1,2", "say \"hi\"", "\""}, "\"1,2\",\"say \"\"hi\"\"\",\"\"\"\"\n"},
      {{"a\rb", "c\nd", "e"}, "\"a\rb\",\"c\nd\",e\n"},
      {{"caf\xe9"}, "caf\xe9\n"},
  };
  for (const row_case& c : cases) {
    // Text already in the string must stay, so the row has to be appended.
    std::string out = "before\n";
    append_csv_row(&out, c.fields);
    EXPECT_EQ(out, std::string("before\n") + c.row);
  }
}

}  // namespace
