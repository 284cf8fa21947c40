// Cutting a field out of the current record line and classifying its text.
#pragma once

#include <cstdint>
#include <string_view>

// field_class values.
constexpr int field_blank = 0;          // empty or blanks only
constexpr int field_padded_digits = 1;  // one run of digits with blanks around it
constexpr int field_all_digits = 2;     // digits only
constexpr int field_not_numeric = -1;   // anything else

// A record line's text: the characters before its line end and before its
// first NUL byte. Points into the reader's buffer; valid until the next line
// is read.
struct line_text {
  const char* data = nullptr;
  int length = 0;
};

// The text of one field as cut from a line: at most the field's width, fewer
// when the line ends inside the field, empty when it ends before it.
std::string_view cut_field(line_text line, char report_kind, int element_number);
// The same for an explicit start and width.
inline std::string_view cut_span(line_text line, int start, int width) {
  int avail = line.length - start;
  if (avail <= 0) return {};
  return {line.data + start, static_cast<size_t>(avail < width ? avail : width)};
}

int classify_field(std::string_view text);
bool is_blank(std::string_view text);

// Whether all eight bytes of x (a field's characters, first in the lowest
// byte) are digits '0' to '9'.
inline bool all_digits8(std::uint64_t x) {
  return ((x & 0xF0F0F0F0F0F0F0F0ULL) | (((x + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4)) ==
         0x3333333333333333ULL;
}
inline bool all_digits4(std::uint32_t x) {
  return ((x & 0xF0F0F0F0U) | (((x + 0x06060606U) & 0xF0F0F0F0U) >> 4)) == 0x33333333U;
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of a text as the C library's atol reads it: leading
// white space skipped, an optional sign, then digits up to the first other
// character.
long long text_value(std::string_view text);
