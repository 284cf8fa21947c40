// Formatted output to the report file of the pass under way.
//
// Every printer writes through these routines, so that numbers follow one
// rounding rule everywhere and write errors are noticed in one place.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// The open report file of the pass under way (null between passes).
extern std::FILE* report_file;

// Formats v with `places` decimals, right-aligned in at least `width`
// columns. The value is first rounded to 17 significant digits (as "%.16e"
// does), then that decimal text is rounded half away from zero, so 0.125
// with two decimals gives 0.13.
std::string format_fixed(double v, int places, int width);

// Formats v right-aligned in at least `width` columns ("%10ld").
std::string format_long(long long v, int width);

// Report text is buffered: flush_report hands what is pending to
// report_file (before it is closed); drop_report_text forgets it.
void flush_report();
void drop_report_text();

// Report text not yet handed to report_file.
constexpr size_t report_buffer_size = 64 * 1024;
extern char pending_report_text[report_buffer_size];
extern size_t pending_report_length;

void put_text_flushing(std::string_view text);
inline void put_text(std::string_view text) {
  if (text.size() <= report_buffer_size - pending_report_length) {
    std::memcpy(pending_report_text + pending_report_length, text.data(), text.size());
    pending_report_length += text.size();
    return;
  }
  put_text_flushing(text);
}
void put_blanks_flushing(int count);
inline void put_blanks(int count) {
  if (count <= 0) return;
  if (static_cast<size_t>(count) <= report_buffer_size - pending_report_length) {
    std::memset(pending_report_text + pending_report_length, ' ', static_cast<size_t>(count));
    pending_report_length += static_cast<size_t>(count);
    return;
  }
  put_blanks_flushing(count);
}
// "%Ns": text right-aligned in `width` columns, filled with `fill`.
void put_right(std::string_view text, int width, char fill = ' ');
void put_long(long long v, int width);
void put_fixed(double v, int places, int width);
// The text put_fixed writes, valid until the next number is formatted.
const std::string& find_fixed_text(double v, int places, int width);

// The text without the blanks at either end.
std::string_view trim_blanks(std::string_view text);

// Percentage of part in whole, 0 when whole is 0 (a section without records).
double percent_of(long long part, long long whole);
