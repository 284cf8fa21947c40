// Byte-parallel checks of record text at three levels: a plain scalar
// loop, SSE2 where the compiler targets it (every x86-64) and AVX2 where
// the processor has it too, chosen once when a section's tallies are made
// (choose_simd_level). A build that defines MORVEL_SCALAR has the scalar
// loop alone. Every level the build has is compiled, so that tests can
// hold them to each other and force each. This is the one place besides
// the platform layer where the build target picks the code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if !defined(MORVEL_SCALAR) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define MORVEL_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define MORVEL_HAVE_SSE2 0
#endif

// AVX2 code is compiled for x86 under GCC and Clang, whose target
// attribute compiles single functions for it; the build targets SSE2 alone.
#if MORVEL_HAVE_SSE2 && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(__EMSCRIPTEN__)
#define MORVEL_HAVE_AVX2 1
#include <immintrin.h>
// A function compiled for AVX2, called only when the processor has it.
#define MORVEL_AVX2_TARGET __attribute__((target("avx2")))
// The same, with every call inside it inlined, so that the plain inline
// routines it calls are compiled for AVX2 with it.
#define MORVEL_AVX2_FLATTEN __attribute__((target("avx2"), flatten))
#else
#define MORVEL_HAVE_AVX2 0
#define MORVEL_AVX2_TARGET
#define MORVEL_AVX2_FLATTEN
#endif

enum class simd_level : unsigned char { scalar, sse2, avx2 };

// Asks the processor to bring the cache line at p closer for a read soon;
// a hint only, so p need not be a valid address.
inline void prefetch_for_read(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p, 0, 3);
#elif MORVEL_HAVE_SSE2
  _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
  (void)p;
#endif
}

// The widest level this build has and the processor runs.
inline simd_level find_widest_simd_level() {
#if MORVEL_HAVE_AVX2
  if (__builtin_cpu_supports("avx2")) return simd_level::avx2;
#endif
  return MORVEL_HAVE_SSE2 ? simd_level::sse2 : simd_level::scalar;
}

// The level to run: `forced` ("scalar", "sse2" or "avx2", a switch for
// tests) when it is not wider than `widest`, else `widest`.
inline simd_level choose_simd_level(std::string_view forced, simd_level widest) {
  simd_level asked = widest;
  if (forced == "scalar")
    asked = simd_level::scalar;
  else if (forced == "sse2")
    asked = simd_level::sse2;
  else if (forced == "avx2")
    asked = simd_level::avx2;
  return asked < widest ? asked : widest;
}

// The 16 bytes at p against per-byte allowed ranges: bit i of the result is
// set when byte i is neither a blank nor within [low[i], low[i] + span[i]]
// (unsigned, so a span of 255 allows every byte).
inline unsigned find_bad_bytes16_scalar(const unsigned char* p, const unsigned char* low,
                                        const unsigned char* span) {
  unsigned bad = 0;
  for (unsigned i = 0; i < 16; ++i) {
    unsigned char d = static_cast<unsigned char>(p[i] - low[i]);
    if (p[i] != ' ' && d > span[i]) bad |= 1u << i;
  }
  return bad;
}

inline unsigned find_bad_bytes16_sse2(const unsigned char* p, const unsigned char* low, const unsigned char* span) {
#if MORVEL_HAVE_SSE2
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i d = _mm_sub_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(low)));
  __m128i in_range = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(span))), d);
  __m128i blank = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(in_range, blank))) & 0xFFFFu;
#else
  return find_bad_bytes16_scalar(p, low, span);
#endif
}

// The widest 16-byte check the build has.
inline unsigned find_bad_bytes16(const unsigned char* p, const unsigned char* low, const unsigned char* span) {
  return find_bad_bytes16_sse2(p, low, span);
}

// Two windows of 16 bytes at once, at p and q, against the ranges of 32
// lanes (low and span of p's window, then of q's): the bits of p's window
// in the low half of the result.
MORVEL_AVX2_TARGET inline unsigned find_bad_bytes32_avx2(const unsigned char* p, const unsigned char* q,
                                                       const unsigned char* low, const unsigned char* span) {
#if MORVEL_HAVE_AVX2
  __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), 1);
  __m256i d = _mm256_sub_epi8(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low)));
  __m256i in_range = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(span))), d);
  __m256i blank = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(' '));
  return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(in_range, blank)));
#else
  return find_bad_bytes16_sse2(p, low, span) | find_bad_bytes16_sse2(q, low + 16, span + 16) << 16;
#endif
}

// Whether the n bytes at p hold a line feed or a NUL: the check of a line
// whose end is where the previous line's was. Every level reads only the n
// bytes.
inline bool holds_line_end_or_nul_scalar(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == '\n' || p[i] == '\0') return true;
  return false;
}

// A byte is a line feed or a NUL when the smaller of it and it ^ '\n' is 0.
// The chunks are taken two at a time, then the one or two left before the
// last chunk, which ends at p + n.
inline bool holds_line_end_or_nul_sse2(const char* p, std::size_t n) {
#if MORVEL_HAVE_SSE2
  if (n < 16) return holds_line_end_or_nul_scalar(p, n);
  const __m128i line_feed = _mm_set1_epi8('\n');
  auto least_of = [&](const char* q) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    return _mm_min_epu8(x, _mm_xor_si128(x, line_feed));
  };
  const char* last = p + n - 16;
  __m128i least = least_of(last);
  const char* q = p;
  for (; q + 32 <= last; q += 32) least = _mm_min_epu8(least, _mm_min_epu8(least_of(q), least_of(q + 16)));
  if (q < last) {
    least = _mm_min_epu8(least, least_of(q));
    if (q + 16 < last) least = _mm_min_epu8(least, least_of(q + 16));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0;
#else
  return holds_line_end_or_nul_scalar(p, n);
#endif
}

#if MORVEL_HAVE_AVX2
// least = the bytewise smaller of least and the 32 bytes at q and each
// of them ^ '\n'.
MORVEL_AVX2_TARGET inline void take_least_line_byte_avx2(__m256i& least, const char* q) {
  __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  least = _mm256_min_epu8(least, _mm256_min_epu8(x, _mm256_xor_si256(x, _mm256_set1_epi8('\n'))));
}
#endif

MORVEL_AVX2_TARGET inline bool holds_line_end_or_nul_avx2(const char* p, std::size_t n) {
#if MORVEL_HAVE_AVX2
  if (n < 32) return holds_line_end_or_nul_sse2(p, n);
  const char* last = p + n - 32;
  __m256i least = _mm256_set1_epi8(-1);
  take_least_line_byte_avx2(least, last);
  const char* q = p;
  for (; q + 64 <= last; q += 64) {
    take_least_line_byte_avx2(least, q);
    take_least_line_byte_avx2(least, q + 32);
  }
  if (q < last) {
    take_least_line_byte_avx2(least, q);
    if (q + 32 < last) take_least_line_byte_avx2(least, q + 32);
  }
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0;
#else
  return holds_line_end_or_nul_sse2(p, n);
#endif
}

// The eight bytes at p, the first in the lowest byte.
inline std::uint64_t load_bytes8(const char* p) {
  std::uint64_t x = 0;
  for (unsigned i = 0; i < 8; ++i) x |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return x;
}

// Bit i set when the top bit of byte i of x is set.
inline unsigned gather_top_bits8(std::uint64_t x) {
  return static_cast<unsigned>((((x >> 7) & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56);
}

// Bit i set when byte i of p is a digit; bit 16 + i when it is a blank.
inline unsigned find_digit_and_blank_bytes_scalar(const char* p) {
  const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL, top = 0x8080808080808080ULL;
  unsigned bits = 0;
  for (unsigned half = 0; half < 2; ++half) {
    std::uint64_t x = load_bytes8(p + 8 * half);
    std::uint64_t y = x & low7;  // no carry between bytes below
    // The top bit of each byte: at least '0', at least ':', blank.
    std::uint64_t digits = (y + 0x5050505050505050ULL) & ~(y + 0x4646464646464646ULL) & ~x & top;
    std::uint64_t other = x ^ 0x2020202020202020ULL;
    std::uint64_t blanks = ~(((other & low7) + low7) | other) & top;
    bits |= gather_top_bits8(digits) << (8 * half);
    bits |= gather_top_bits8(blanks) << (16 + 8 * half);
  }
  return bits;
}

// Sixteen characters holding date fields: digit and blank bits per
// character, and for each four-character lane k the weighted sum
// pair[2k] * weights[2k] + pair[2k + 1] * weights[2k + 1], where pair[j] is
// the two-digit value of characters 2j and 2j + 1 (meaningless unless both
// are digits).
struct date_window {
  unsigned digits;  // bit i: character i is a digit
  unsigned blanks;  // bit i: character i is a blank
  std::int32_t sums[4];
};

inline date_window read_date_window_scalar(const char* p, const std::int16_t weights[8]) {
  date_window w{};
  std::int32_t pairs[8];
  for (unsigned j = 0; j < 8; ++j) {
    unsigned tens = static_cast<unsigned char>(p[2 * j] - '0');
    unsigned units = static_cast<unsigned char>(p[2 * j + 1] - '0');
    pairs[j] = static_cast<std::int32_t>(tens * 10 + units);
  }
  for (unsigned k = 0; k < 4; ++k) w.sums[k] = pairs[2 * k] * weights[2 * k] + pairs[2 * k + 1] * weights[2 * k + 1];
  unsigned bits = find_digit_and_blank_bytes_scalar(p);
  w.digits = bits & 0xffff;
  w.blanks = bits >> 16;
  return w;
}

inline date_window read_date_window_sse2(const char* p, const std::int16_t weights[8]) {
#if MORVEL_HAVE_SSE2
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  __m128i tens = _mm_and_si128(d, _mm_set1_epi16(0x00ff));
  __m128i units = _mm_srli_epi16(d, 8);
  __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(tens, _mm_set1_epi16(10)), units);
  __m128i sums = _mm_madd_epi16(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
  date_window w;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w.sums), sums);
  __m128i above = _mm_subs_epu8(d, _mm_set1_epi8(9));
  w.digits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())));
  w.blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  return w;
#else
  return read_date_window_scalar(p, weights);
#endif
}

// The widest 16-byte date window the build has.
inline date_window read_date_window(const char* p, const std::int16_t weights[8]) {
  return read_date_window_sse2(p, weights);
}

// Two date windows at once, at p and q: `weights` holds p's eight weights,
// then q's.
MORVEL_AVX2_TARGET inline void read_date_windows_avx2(const char* p, const char* q, const std::int16_t weights[16],
                                                    date_window& first, date_window& second) {
#if MORVEL_HAVE_AVX2
  __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), 1);
  __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
  __m256i tens = _mm256_and_si256(d, _mm256_set1_epi16(0x00ff));
  __m256i units = _mm256_srli_epi16(d, 8);
  __m256i pairs = _mm256_add_epi16(_mm256_mullo_epi16(tens, _mm256_set1_epi16(10)), units);
  __m256i sums = _mm256_madd_epi16(pairs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(first.sums), _mm256_castsi256_si128(sums));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(second.sums), _mm256_extracti128_si256(sums, 1));
  __m256i above = _mm256_subs_epu8(d, _mm256_set1_epi8(9));
  unsigned digits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(above, _mm256_setzero_si256())));
  unsigned blanks = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))));
  first.digits = digits & 0xffff;
  first.blanks = blanks & 0xffff;
  second.digits = digits >> 16;
  second.blanks = blanks >> 16;
#else
  first = read_date_window_sse2(p, weights);
  second = read_date_window_sse2(q, weights + 8);
#endif
}
