/*
 * Checks how field text is classified, read as a number and cut out of a record line. Cutting goes
 * by report kind and element number, and one number can have different widths in the two kinds.
 */
#include "tally/field.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_support.h"

namespace {

TEST(ClassifyField, Classes) {
  struct {
    const char* text;
    // 2 is digits only, 1 digits with blanks around them, 0 blank or empty, -1 anything else; a
    // tab or carriage return does not count as padding.
    int expected;
  } cases[] = {{"", 0},     {"  ", 0},   {"05", 2},   {"0", 2},    {"007", 2},  {" 5", 1},
               {"5 ", 1},   {" 5 ", 1},  {"A1", -1},  {"-5", -1},  {"+5", -1},  {"1.", -1},
               {"12 3", -1}, {"1 2", -1}, {" 1 2", -1}, {"5\r", -1}, {"\t5", -1}, {"5\t", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(classify_field(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(is_blank(c.text), c.expected == 0 ? 1 : 0) << '"' << c.text << '"';
  }
}

TEST(TextValue, ReadsLikeAtol) {
  EXPECT_EQ(text_value("007"), 7);
  EXPECT_EQ(text_value(" 5 "), 5);
  EXPECT_EQ(text_value("00000"), 0);
  EXPECT_EQ(text_value("12 3"), 12);
  EXPECT_EQ(text_value("-3"), -3);
  EXPECT_EQ(text_value(""), 0);
  EXPECT_EQ(text_value("x9"), 0);
}

TEST(CutField, TakesFixedColumnsAndStopsAtTheLineEnd) {
  std::string line(197, ' ');
  line.replace(8, 5, "22007");
  line.replace(192, 5, "01234");
  const line_text whole = test_line(line);
  EXPECT_EQ(cut_field(whole, 'F', 3), "22007");
  EXPECT_EQ(cut_field(whole, 'F', 66), "01234");  // the last element ends at offset 197
  EXPECT_EQ(cut_field(whole, 'A', 3), "22007       ");

  // A short line: a field the end cuts through holds what is there; a field
  // wholly past the end is empty.
  const line_text cut = test_line("222024092200");
  // The element covers offsets 8 to 12 but the line ends after offset 11, so four of five
  // characters remain.
  EXPECT_EQ(cut_field(cut, 'F', 3), "2200");
  EXPECT_EQ(cut_field(cut, 'F', 7), "");
  EXPECT_EQ(cut_field(cut, 'A', 37), "");
}

}  // namespace
