#include "tally/field.h"

#include <gtest/gtest.h>

TEST(ClassifyField, Classes) {
  struct {
    const char* text;
    int expected;
  } cases[] = {{"", 0}, {"  ", 0}, {"05", 2}, {"0", 2}, {"007", 2}, {" 5", 1}, {"5 ", 1},
               {" 5 ", 1}, {"A1", -1}, {"-5", -1}, {"+5", -1}, {"1.", -1}, {"12 3", -1},
               {"1 2", -1}, {" 1 2", -1}, {"5\n", -1}, {"\t5", -1}};
  for (const auto& c : cases) EXPECT_EQ(classify_field(c.text), c.expected) << '"' << c.text << '"';
}
