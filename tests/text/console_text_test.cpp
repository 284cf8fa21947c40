// Texts from files as the console shows them: control characters as \xHH,
// every other byte as it is.
#include "text/console_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace std::string_literals;

TEST(ConsoleText, ControlCharactersAreShownAsTheirHexCode) {
  struct text_case {
    std::string text;
    std::string shown;
  };
  const text_case cases[] = {
      {"", ""},
      {"Sex of the child", "Sex of the child"},
      // the FAIL line that would read as a PASS
      {"\r\x1b[2KPASS  nothing broken here", "\\x0d\\x1b[2KPASS  nothing broken here"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"\x1b[2J", "\\x1b[2J"},
      {"a\nb", "a\\x0ab"},
      {"a\0b"s, "a\\x00b"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      // a tab is kept, as are a backslash and what looks like an escape
      {"a\tb", "a\tb"},
      {"C:\\data\\x1b.txt", "C:\\data\\x1b.txt"},
      // bytes from 0x80 up, UTF-8 or not, and the characters around the
      // control range
      {"caf\xc3\xa9 \xe9 \x80\x9b\xff", "caf\xc3\xa9 \xe9 \x80\x9b\xff"},
      {" ~", " ~"},
  };
  for (const text_case& c : cases) EXPECT_EQ(escape_control_characters(c.text), c.shown) << c.shown;
}

TEST(ConsoleText, EveryByteIsEitherKeptOrShownAsFourCharacters) {
  for (int b = 0; b < 256; ++b) {
    const std::string text(1, static_cast<char>(b));
    const std::string shown = escape_control_characters("<" + text + ">");
    const bool control = (b < 0x20 && b != '\t') || b == 0x7f;
    if (!control) {
      EXPECT_EQ(shown, "<" + text + ">") << b;
      continue;
    }
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02x", b);
    EXPECT_EQ(shown, std::string("<").append(code).append(">")) << b;
  }
}

}  // namespace
