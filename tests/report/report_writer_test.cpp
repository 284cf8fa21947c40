/*
 * Checks percent_of with a zero whole and an ordinary fraction.
 */
#include "report/report_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentOf, ZeroWholeGivesZero) {
  EXPECT_EQ(percent_of(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(percent_of(1, 8), 12.5);
}

}  // namespace
