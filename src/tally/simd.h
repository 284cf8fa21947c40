// Byte-parallel checks of record text: SSE2 where the compiler targets it
// (every x86-64), a plain scalar loop elsewhere or when the build defines
// MORVEL_SCALAR. Both paths are always compiled, so that tests can hold
// them to each other. This is the one place besides the platform layer
// where the build target picks the code.
#pragma once

#if !defined(MORVEL_SCALAR) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define MORVEL_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define MORVEL_HAVE_SSE2 0
#endif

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

inline unsigned find_bad_bytes16(const unsigned char* p, const unsigned char* low, const unsigned char* span) {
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
