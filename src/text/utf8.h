// Texts from the user's files as UTF-8, for the outputs that declare it (the
// overview page, the summary). The files may hold UTF-8 or single-byte text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character at text[*i], *i moved past it: a valid UTF-8 sequence as
// its code point, any other byte as its Latin-1 character, 0x80 to 0x9F as
// browsers read Latin-1 (windows-1252; U+FFFD for the five bytes it leaves
// out).
char32_t read_character(std::string_view text, size_t* i);

void append_utf8(std::string* out, char32_t c);

// The whole text read by read_character, as UTF-8.
std::string make_utf8(std::string_view text);
