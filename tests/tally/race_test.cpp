/*
 * Counts a run of foster care lines into one set of race groups, keeping the expected totals
 * alongside, then compares them per group. Each line must land in exactly one of a group's four
 * counts.
 */
#include "tally/race.h"

#include <gtest/gtest.h>

#include <string>

#include "tally/field.h"

namespace {

TEST(RaceCombinations, CountsEachGroupOnce) {
  race_groups foster_care = make_race_groups('F');
  struct {
    // Only '1' sets a flag, so 1X1000 has two set and 222222 none. The sixth flag alone counts as
    // one_race, but with another it gives unable_plus_race.
    const char* flags;
    int expected;  // 0 two_or_more, 1 unable_plus_race, 2 one_race, 3 no_race
  } cases[] = {{"100000", 2}, {"000001", 2}, {"110000", 0}, {"010100", 0}, {"100001", 1},
               {"111111", 1}, {"000000", 3}, {"      ", 3}, {"1X1000", 0}, {"222222", 3}};
  long long expected[4] = {};
  static std::string line;
  for (const auto& c : cases) {
    line.assign(197, ' ');
    line.replace(42, 6, c.flags);  // foster care element 8
    count_race_combinations(foster_care, {line.data(), static_cast<int>(line.size())});
    ++expected[c.expected];
  }
  // A short line sets no flag in any group.
  line = "22";
  count_race_combinations(foster_care, {line.data(), 2});
  ++expected[3];

  const race_combination& g8 = find_race_group(foster_care, 8)->counts;
  EXPECT_EQ(g8.two_or_more, expected[0]);
  EXPECT_EQ(g8.unable_plus_race, expected[1]);
  EXPECT_EQ(g8.one_race, expected[2]);
  EXPECT_EQ(g8.no_race, expected[3]);
  const race_combination& g52 = find_race_group(foster_care, 52)->counts;
  // This group's columns stay blank in all ten full lines, and the short line adds one more: 10 +
  // 1 = 11.
  EXPECT_EQ(g52.no_race, 11);
  EXPECT_EQ(find_race_group(foster_care, 7), nullptr);  // an adoption element
}

}  // namespace
