// Texts from the user's files as the console shows them in the program's
// own lines: a title, a name or a field could otherwise move the cursor,
// erase a line or retitle the terminal.
#pragma once

#include <string>
#include <string_view>

// The text with each control character (a byte below 0x20 other than tab,
// and 0x7F) written as \x and two lower-case hex digits: ESC [2K gives
// "\x1b[2K", a carriage return "\x0d". Every other byte, a backslash and
// the bytes from 0x80 up among them, is kept as it is.
std::string escape_control_characters(std::string_view text);
