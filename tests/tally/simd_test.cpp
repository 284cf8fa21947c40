#include "tally/simd.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The byte-parallel check and its scalar twin agree on random text and
// ranges, the edges of the ranges included.
TEST(Simd, BadByteCheckAgreesWithTheScalarLoop) {
  std::mt19937 random(7);
  const unsigned char edges[] = {0, ' ', '/', '0', '1', '5', '8', '9', ':', 0x7f, 0x80, 0xff};
  for (int round = 0; round < 20000; ++round) {
    unsigned char text[16], low[16], span[16];
    for (int i = 0; i < 16; ++i) {
      text[i] = round % 2 ? edges[random() % sizeof edges] : static_cast<unsigned char>(random());
      low[i] = static_cast<unsigned char>('0' + random() % 10);
      span[i] = random() % 5 == 0 ? 255 : static_cast<unsigned char>(random() % 10);
    }
    ASSERT_EQ(find_bad_bytes16(text, low, span), find_bad_bytes16_scalar(text, low, span)) << "round " << round;
  }
  const unsigned char text[17] = "0123456789 ABC/:";
  unsigned char low[16], span[16];
  for (int i = 0; i < 16; ++i) low[i] = '1', span[i] = 7;  // codes 1 to 8
  EXPECT_EQ(find_bad_bytes16_scalar(text, low, span), 0xFA01u);
}

}  // namespace
