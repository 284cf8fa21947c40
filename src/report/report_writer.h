// The report under way: its text buffer, the routines every printer writes
// through, and the numbers they format.
//
// Every printer writes through these routines, so that numbers follow one
// rounding rule everywhere and write errors are noticed in one place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "model/numbers.h"

// Report text not yet handed to the report file is gathered in pieces of
// this size.
constexpr size_t report_buffer_size = 64 * 1024;

// Reports write the same few numbers over and over (the percentage of one
// record, of two, ...), so formatted numbers are kept in a small cache.
struct fixed_text_cache {
  struct entry {
    std::uint64_t bits = 0;
    int places = -1;
    int width = -1;
    std::string text;
  };
  static constexpr size_t size = 1024;
  std::unique_ptr<entry[]> entries = std::make_unique<entry[]>(size);
};

// The report under way: its file and the text not yet handed to it, and
// the run's date as the header shows it.
struct report_writer {
  std::FILE* file = nullptr;
  // When set, the text goes to `sink` in place of `file`.
  void (*sink)(void* context, std::string_view text) = nullptr;
  void* sink_context = nullptr;
  std::unique_ptr<char[]> pending = std::make_unique<char[]>(report_buffer_size);
  size_t pending_length = 0;
  std::string run_timestamp;  // "%m/%d/%Y %I:%M%p"
  fixed_text_cache numbers;
};

// Report text is buffered: flush_report hands what is pending to the file
// (before it is closed); drop_report_text forgets it.
void flush_report(report_writer& out);
void drop_report_text(report_writer& out);

void put_text_flushing(report_writer& out, std::string_view text);
inline void put_text(report_writer& out, std::string_view text) {
  if (text.size() <= report_buffer_size - out.pending_length) {
    std::memcpy(out.pending.get() + out.pending_length, text.data(), text.size());
    out.pending_length += text.size();
    return;
  }
  put_text_flushing(out, text);
}
void put_blanks_flushing(report_writer& out, int count);
inline void put_blanks(report_writer& out, int count) {
  if (count <= 0) return;
  if (static_cast<size_t>(count) <= report_buffer_size - out.pending_length) {
    std::memset(out.pending.get() + out.pending_length, ' ', static_cast<size_t>(count));
    out.pending_length += static_cast<size_t>(count);
    return;
  }
  put_blanks_flushing(out, count);
}
// "%Ns": text right-aligned in `width` columns, filled with `fill`.
void put_right(report_writer& out, std::string_view text, int width, char fill = ' ');
void put_long(report_writer& out, long long v, int width);
void put_fixed(report_writer& out, double v, int places, int width);
// The text put_fixed writes, valid until the next number is formatted.
const std::string& find_fixed_text(report_writer& out, double v, int places, int width);

// The text without the blanks at either end.
std::string_view trim_blanks(std::string_view text);

// Percentage of part in whole, 0 when whole is 0 (a section without records).
double percent_of(long long part, long long whole);
