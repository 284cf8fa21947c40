/*
 * Checks how single-character codes are tallied and read back. Each test feeds lines to
 * tally_code_field or tally_code_position, then asks the tally for its blanks, valid codes and
 * invalid characters. The valid range is given when reading, not when counting.
 */
#include "tally/code_tally.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_support.h"

#include "tally/field.h"

namespace {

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
    tally_code_field(test_line(foster_record_with(42, c)), 'F', 7, t);
  }
  EXPECT_EQ(count_code_head(t), 1);
  EXPECT_EQ(count_code(t, 1), 1);
  EXPECT_EQ(count_code(t, 2), 2);
  // Each invalid character is listed once, where it first appeared, and case matters: x and X are
  // separate. Blanks are left out.
  std::vector<unsigned char> invalid = find_invalid_codes(t, 1, 2);
  EXPECT_EQ(std::string(invalid.begin(), invalid.end()), "x9X0");
  EXPECT_EQ(t.counts[static_cast<unsigned char>('x')], 2u);
  EXPECT_EQ(t.counts[static_cast<unsigned char>('9')], 2u);
  EXPECT_EQ(t.counts[static_cast<unsigned char>('0')], 1u);
  // One blank, three valid and six invalid characters make ten.
  EXPECT_EQ(count_code_records(t), 10);
  // The same counts read with a wider range: 0 and 9 become codes.
  invalid = find_invalid_codes(t, 0, 9);
  EXPECT_EQ(std::string(invalid.begin(), invalid.end()), "xX");
}

TEST(CodeTally, FieldPastTheEndOfAShortLineIsNotReported) {
  code_tally t;
  const line_text line = test_line("22");
  tally_code_field(line, 'F', 7, t);
  tally_code_position(line, 'F', 85, t);
  // Column 42 and the last race position both lie past the two characters, so each call counts as
  // a blank.
  EXPECT_EQ(count_code_head(t), 2);
  EXPECT_TRUE(find_invalid_codes(t, 0, 1).empty());
}

TEST(CodeTally, RacePositionsCountTheirOwnCharacter) {
  // Foster care element 8 occupies columns 43-48; position 3 is column 46.
  std::string line(197, ' ');
  // Index 42 is column 43, so positions 0 to 5 hold 1, 0, blank, 2, X and 1. The element argument
  // is 80 plus the position.
  line.replace(42, 6, "10 2X1");
  const line_text flags = test_line(line);
  code_tally p0, p2, p3, p4, p5;
  tally_code_position(flags, 'F', 80, p0);
  tally_code_position(flags, 'F', 82, p2);
  tally_code_position(flags, 'F', 83, p3);
  tally_code_position(flags, 'F', 84, p4);
  tally_code_position(flags, 'F', 85, p5);
  EXPECT_EQ(count_code(p0, 1), 1);
  EXPECT_EQ(count_code_head(p2), 1);
  EXPECT_EQ(find_invalid_codes(p3, 0, 1), std::vector<unsigned char>{'2'});
  EXPECT_EQ(find_invalid_codes(p4, 0, 1), std::vector<unsigned char>{'X'});
  EXPECT_EQ(count_code(p5, 1), 1);
}

}  // namespace
