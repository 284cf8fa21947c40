#include "tally/simd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/run_support.h"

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

// The line check at each level the processor runs agrees with the plain
// loop on every length up to past two AVX2 chunks and on longer ones, with
// a line feed or a NUL at each place in turn (the first and last byte, the
// edges of the chunks) or none; no level reads past the n bytes (the text
// ends at the end of its own allocation, which ASan watches).
TEST(Simd, LineEndCheckAgreesWithThePlainLoop) {
  std::mt19937 random(17);
  const std::size_t lengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97, 110, 111, 196, 197, 255, 256, 300};
  const char marks[] = {'\n', '\0'};
  for (std::size_t n : lengths)
    for (std::size_t at = 0; at <= n; ++at)  // at == n: no mark
      for (char mark : marks) {
        std::vector<char> text(n);
        for (char& c : text) c = "ab \r\t\x0b\x09\x80\xff\x0a\x01"[random() % 10];
        for (char& c : text)
          if (c == '\n') c = '\x0b';
        if (at < n) text[at] = mark;
        const bool expected = at < n;
        ASSERT_EQ(holds_line_end_or_nul_scalar(text.data(), n), expected) << n << " " << at;
        ASSERT_EQ(holds_line_end_or_nul_sse2(text.data(), n), expected) << n << " " << at;
        if (find_widest_simd_level() == simd_level::avx2) {
          ASSERT_EQ(holds_line_end_or_nul_avx2(text.data(), n), expected) << n << " " << at;
        }
      }
}

// The switch of the tests picks a level, never one wider than what the
// processor runs.
TEST(Simd, ForcedLevelIsTakenWhenNotWiderThanTheWidest) {
  using sl = simd_level;
  struct row {
    const char* forced;
    sl widest;
    sl chosen;
  };
  const row rows[] = {
      {"", sl::avx2, sl::avx2},           {"", sl::scalar, sl::scalar},   {"scalar", sl::avx2, sl::scalar},
      {"sse2", sl::avx2, sl::sse2},       {"avx2", sl::avx2, sl::avx2},   {"avx2", sl::sse2, sl::sse2},
      {"avx2", sl::scalar, sl::scalar},   {"sse2", sl::scalar, sl::scalar}, {"AVX2", sl::sse2, sl::sse2},
      {"avx512", sl::avx2, sl::avx2},
  };
  for (const row& r : rows)
    EXPECT_EQ(choose_simd_level(r.forced, r.widest), r.chosen) << "'" << r.forced << "'";
}

skip_reason find_avx2_skip_reason() {
  if (!MORVEL_HAVE_AVX2) return {"SkippedNoAvx2InBuild", "this build has no AVX2 code"};
  if (find_widest_simd_level() != simd_level::avx2) return {"SkippedNoAvx2", "the processor has no AVX2"};
  return {"Runs", ""};
}

class SimdAvx2 : public ::testing::TestWithParam<skip_reason> {};

// Two windows at once under AVX2 against the scalar loop on each.
TEST_P(SimdAvx2, PairedChecksAgreeWithTheScalarLoop) {
  const skip_reason skip = find_avx2_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  std::mt19937 random(13);
  const unsigned char edges[] = {0, ' ', '/', '0', '1', '5', '8', '9', ':', 0x7f, 0x80, 0xff};
  const char bytes[] = "0123456789 0123456789 /:A\t\x80\xff";
  for (int round = 0; round < 20000; ++round) {
    unsigned char text[32], low[32], span[32];
    for (int i = 0; i < 32; ++i) {
      text[i] = round % 2 ? edges[random() % sizeof edges] : static_cast<unsigned char>(random());
      low[i] = static_cast<unsigned char>('0' + random() % 10);
      span[i] = random() % 5 == 0 ? 255 : static_cast<unsigned char>(random() % 10);
    }
    unsigned expected = find_bad_bytes16_scalar(text, low, span) | find_bad_bytes16_scalar(text + 16, low + 16, span + 16) << 16;
    ASSERT_EQ(find_bad_bytes32_avx2(text, text + 16, low, span), expected) << "round " << round;

    char dates[32];
    std::int16_t weights[16];
    for (int i = 0; i < 32; ++i) dates[i] = bytes[random() % (sizeof bytes - 1)];
    for (int i = 0; i < 16; ++i) weights[i] = static_cast<std::int16_t>(random() % 65536 - 32768);
    date_window first, second;
    read_date_windows_avx2(dates, dates + 16, weights, first, second);
    const date_window plain[2] = {read_date_window_scalar(dates, weights), read_date_window_scalar(dates + 16, weights + 8)};
    const date_window* fast[2] = {&first, &second};
    for (int h = 0; h < 2; ++h) {
      ASSERT_EQ(fast[h]->digits, plain[h].digits) << "round " << round << " window " << h;
      ASSERT_EQ(fast[h]->blanks, plain[h].blanks) << "round " << round << " window " << h;
      for (int k = 0; k < 4; ++k) ASSERT_EQ(fast[h]->sums[k], plain[h].sums[k]) << "round " << round << " window " << h;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, SimdAvx2, ::testing::Values(find_avx2_skip_reason()), skip_reason_name());

}  // namespace
