#include "tally/simd.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// The date window and its scalar twin agree on random text (digits,
// blanks and other bytes) under the weights the walk uses and any others.
TEST(Simd, DateWindowAgreesWithTheScalarLoop) {
  std::mt19937 random(11);
  const char bytes[] = "0123456789 0123456789 /:A\t\x80\xff";
  for (int round = 0; round < 20000; ++round) {
    char text[16];
    std::int16_t weights[8];
    for (int i = 0; i < 16; ++i) text[i] = bytes[random() % (sizeof bytes - 1)];
    for (int i = 0; i < 8; ++i) {
      const std::int16_t usual[] = {12800, 128, 1, 256, 0};
      weights[i] = round % 2 ? usual[random() % 5] : static_cast<std::int16_t>(random() % 65536 - 32768);
    }
    date_window fast = read_date_window(text, weights);
    date_window plain = read_date_window_scalar(text, weights);
    ASSERT_EQ(fast.digits, plain.digits) << "round " << round;
    ASSERT_EQ(fast.blanks, plain.blanks) << "round " << round;
    for (int k = 0; k < 4; ++k) ASSERT_EQ(fast.sums[k], plain.sums[k]) << "round " << round << " lane " << k;
  }
  // "20250307" and "2001" "1999": cells of 2025-03 and of 2001 and 1999.
  const char dates[17] = "2025030720011999";
  const std::int16_t weights[8] = {12800, 128, 1, 256, 12800, 128, 12800, 128};
  date_window w = read_date_window_scalar(dates, weights);
  EXPECT_EQ(w.digits, 0xFFFFu);
  EXPECT_EQ(w.blanks, 0u);
  EXPECT_EQ(w.sums[0], 2025 * 128);
  EXPECT_EQ(w.sums[1], 3 + 256 * 7);
  EXPECT_EQ(w.sums[2], 2001 * 128);
  EXPECT_EQ(w.sums[3], 1999 * 128);
}

}  // namespace
