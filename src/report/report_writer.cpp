/*
 * Gathers report text in a fixed buffer and hands it to the sink or the file in large pieces. The
 * number and alignment routines end in put_text or put_blanks, which turn to the flushing variants
 * here only when a piece does not fit. Formatted decimals are kept in the writer's cache. Text
 * stays pending until a flush, so the last piece reaches its target only through flush_report.
 */
#include "report/report_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {
void hand_text(report_writer& out, const char* text, size_t size) {
  if (out.sink)
    out.sink(out.sink_context, std::string_view(text, size));
  else if (out.file)
    std::fwrite(text, 1, size, out.file);
}
}  // namespace

void flush_report(report_writer& out) {
  if (out.pending_length > 0) hand_text(out, out.pending.get(), out.pending_length);
  out.pending_length = 0;
}

void drop_report_text(report_writer& out) { out.pending_length = 0; }

void put_text_flushing(report_writer& out, std::string_view text) {
  flush_report(out);
  if (text.size() > report_buffer_size) {
    hand_text(out, text.data(), text.size());
    return;
  }
  std::memcpy(out.pending.get(), text.data(), text.size());
  // The buffer is empty at this point, so the length is set, not added to.
  out.pending_length = text.size();
}

void put_blanks_flushing(report_writer& out, int count) {
  static const char blanks[] = "                                                                ";
  while (count > 0) {
    int n = count < 64 ? count : 64;
    // put_text flushes between pieces when needed, so the count may exceed the buffer size.
    put_text(out, std::string_view(blanks, static_cast<size_t>(n)));
    count -= n;
  }
}

void put_right(report_writer& out, std::string_view text, int width, char fill) {
  int pad = width - static_cast<int>(text.size());
  if (fill == ' ') {
    put_blanks(out, pad);
  } else {
    for (int i = 0; i < pad; ++i) put_text(out, std::string_view(&fill, 1));
  }
  put_text(out, text);
}

void put_long(report_writer& out, long long v, int width) {  // Digits from the right end of a field of blanks.
  char field[32];
  char* end = field + sizeof field;
  char* p = end;
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--p = '-';
  // The field holds 32 characters, enough for 19 digits and a sign; wider padding is written ahead
  // of it.
  if (width > static_cast<int>(sizeof field)) {
    put_blanks(out, width - static_cast<int>(sizeof field));
    width = static_cast<int>(sizeof field);
  }
  while (end - p < width) *--p = ' ';
  put_text(out, std::string_view(p, static_cast<size_t>(end - p)));
}

const std::string& find_fixed_text(report_writer& out, double v, int places, int width) {
  // The bits are compared rather than the doubles, so 0.0 and -0.0 get separate entries and a NaN
  // can match itself.
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  fixed_text_cache::entry& entry =
      out.numbers.entries[((bits * 0x9E3779B97F4A7C15ULL) >> 54) ^ static_cast<unsigned>(places)];
  if (entry.bits != bits || entry.places != places || entry.width != width) {
    // The entry is replaced in place, so a reference returned earlier for the same slot now shows
    // the new text.
    entry.bits = bits;
    entry.places = places;
    entry.width = width;
    entry.text = format_fixed(v, places, width);
  }
  return entry.text;
}

void put_fixed(report_writer& out, double v, int places, int width) {
  put_text(out, find_fixed_text(out, v, places, width));
}

double percent_of(long long part, long long whole) {
  if (whole == 0) return 0.0;
  return static_cast<double>(part * 100) / static_cast<double>(whole);
}

std::string_view trim_blanks(std::string_view text) {
  // Only the space character is trimmed, not tabs, and the result points into the caller's text.
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
