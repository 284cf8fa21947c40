/*
 * Copies a text byte by byte, writing control characters as visible hex escapes so that they reach
 * the console as plain characters.
 */
#include "text/console_text.h"

namespace {

bool is_control_character(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

}  // namespace

std::string escape_control_characters(std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // Unsigned, because a negative char would compare as below 0x20.
    const unsigned char b = static_cast<unsigned char>(c);
    if (!is_control_character(b)) {
      shown += c;
      continue;
    }
    shown += "\\x";
    shown += hex_digits[b >> 4];
    shown += hex_digits[b & 0x0F];
  }
  return shown;
}
