// Formatted output to the report of the pass under way, and the writer
// that holds what its printers share.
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

#include "reference/reference_files.h"
#include "report/rows.h"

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

// The report under way: its file and the text not yet handed to it, the
// element being written (its report kind, number and label width) and the
// one text the printers share (the element's title, or the label looked up
// last), the run's date as the header shows it, the reference files, and
// the stream that hands every row on to the other outputs.
struct report_writer {
  std::FILE* file = nullptr;
  // When set, the text goes to `sink` in place of `file`.
  void (*sink)(void* context, std::string_view text) = nullptr;
  void* sink_context = nullptr;
  std::unique_ptr<char[]> pending = std::make_unique<char[]>(report_buffer_size);
  size_t pending_length = 0;
  char report_kind = 0;
  int element_number = 0;
  int label_width = 0;
  std::string text;
  std::string run_timestamp;  // "%m/%d/%Y %I:%M%p"
  reference_data* references = nullptr;
  row_stream rows;
  fixed_text_cache numbers;
};

// Formats v with `places` decimals, right-aligned in at least `width`
// columns. The value is first rounded to 17 significant digits (as "%.16e"
// does), then that decimal text is rounded half away from zero, so 0.125
// with two decimals gives 0.13.
std::string format_fixed(double v, int places, int width);

// Formats v right-aligned in at least `width` columns ("%10ld").
std::string format_long(long long v, int width);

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

// Makes an element the one being written and reads its title into the
// shared text. Returns 0 when a reference file cannot be read.
int load_title(report_writer& out, char report_kind, int element_number);
// Looks up the label of `code` for the element being written into the
// shared text.
void look_up_label(report_writer& out, int code);

// The text without the blanks at either end.
std::string_view trim_blanks(std::string_view text);

// Percentage of part in whole, 0 when whole is 0 (a section without records).
double percent_of(long long part, long long whole);
