#include "tally/code_tally.h"

#include <gtest/gtest.h>

#include <string>

#include "tally/field.h"

namespace {

void set_line(const std::string& text) {
  static std::string held;
  held = text;
  record_line.data = held.data();
  record_line.length = static_cast<int>(held.size());
}

std::string foster_record_with(int column, char c) {
  std::string line(197, ' ');
  line[static_cast<size_t>(column - 1)] = c;
  return line;
}

TEST(CodeTally, CountsBlankValidAndInvalidInOrderOfFirstAppearance) {
  code_tally t;
  // Foster care element 7 (column 42), codes 1-2.
  const char codes[] = {' ', '1', '2', '2', 'x', '9', 'X', 'x', '0', '9'};
  for (char c : codes) {
    set_line(foster_record_with(42, c));
    tally_code_field('F', 7, t, 1, 2);
  }
  EXPECT_EQ(t.head, 1);
  EXPECT_EQ(t.code_counts[1], 1);
  EXPECT_EQ(t.code_counts[2], 2);
  ASSERT_EQ(t.invalid_distinct, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.invalid_order), 4), "x9X0");
  EXPECT_EQ(t.invalid_counts['x'], 2);
  EXPECT_EQ(t.invalid_counts['9'], 2);
  EXPECT_EQ(t.invalid_counts['0'], 1);
  EXPECT_EQ(count_code_records(t, 1, 2), 10);
}

TEST(CodeTally, FieldPastTheEndOfAShortLineIsNotReported) {
  code_tally t;
  set_line("22");
  tally_code_field('F', 7, t, 1, 2);
  tally_code_position('F', 85, t, 0, 1);
  EXPECT_EQ(t.head, 2);
  EXPECT_EQ(t.invalid_distinct, 0);
}

TEST(CodeTally, RacePositionsCountTheirOwnCharacter) {
  // Foster care element 8 occupies columns 43-48; position 3 is column 46.
  std::string line(197, ' ');
  line.replace(42, 6, "10 2X1");
  set_line(line);
  code_tally p0, p2, p3, p4, p5;
  tally_code_position('F', 80, p0, 0, 1);
  tally_code_position('F', 82, p2, 0, 1);
  tally_code_position('F', 83, p3, 0, 1);
  tally_code_position('F', 84, p4, 0, 1);
  tally_code_position('F', 85, p5, 0, 1);
  EXPECT_EQ(p0.code_counts[1], 1);
  EXPECT_EQ(p2.head, 1);
  EXPECT_EQ(p3.invalid_counts['2'], 1);
  EXPECT_EQ(p4.invalid_counts['X'], 1);
  EXPECT_EQ(p5.code_counts[1], 1);
}

}  // namespace
