#include "text/utf8.h"

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F, as browsers read
// Latin-1 text; 0 where it has none.
const char16_t windows_1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length of the valid UTF-8 sequence at text[i], 0 when there is none
// (an overlong form, a surrogate, a code point above U+10FFFF, a cut one).
size_t utf8_length(std::string_view text, size_t i, char32_t* code) {
  unsigned char b = static_cast<unsigned char>(text[i]);
  size_t n;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  char32_t c = b & (0x3F >> (n - 1));
  for (size_t k = 1; k < n; ++k) {
    unsigned char t = static_cast<unsigned char>(text[i + k]);
    if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  *code = c;
  return n;
}

}  // namespace

void append_utf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t read_character(std::string_view text, size_t* i) {
  unsigned char b = static_cast<unsigned char>(text[*i]);
  char32_t c = b;
  size_t n = b < 0x80 ? 1 : utf8_length(text, *i, &c);
  if (n == 0) {
    // Not UTF-8: the byte as a Latin-1 character.
    n = 1;
    c = b;
    if (b < 0xA0) c = windows_1252_high[b - 0x80] ? windows_1252_high[b - 0x80] : 0xFFFD;
  }
  *i += n;
  return c;
}

std::string make_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) append_utf8(&out, read_character(text, &i));
  return out;
}
