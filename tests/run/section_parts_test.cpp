// How many parts a section is counted in: MORVEL_THREADS when it is a
// count, else one per processor, at most 8.
#include "run/section_parts.h"

#include <gtest/gtest.h>

#include <string>

TEST(PartCount, ForcedOrOnePerProcessorUpToEight) {
  struct row {
    const char* forced;
    int processors, parts;
    bool is_forced;
  };
  const row rows[] = {
      {"", 1, 1, false},   {"", 2, 2, false},    {"", 15, 8, false},   {"", 0, 1, false},
      {"1", 15, 1, true},  {"3", 2, 3, true},    {"8", 1, 8, true},    {"1000", 4, 64, true},
      {"0", 4, 4, false},  {"-2", 4, 4, false},  {"2x", 4, 4, false},  {" 2", 4, 4, false},
      {"two", 4, 4, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("MORVEL_THREADS=\"") + r.forced + "\", " + std::to_string(r.processors) + " processors");
    EXPECT_EQ(choose_part_count(r.forced, r.processors), r.parts);
    EXPECT_EQ(part_count_forced(r.forced), r.is_forced);
  }
}
