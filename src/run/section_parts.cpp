#include "run/section_parts.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "format/report_kind.h"
#include "platform/platform.h"
#include "run/input.h"
#include "tally/invalid_fields.h"
#include "tally/merge.h"
#include "tally/store.h"
#include "tally/walk.h"

namespace {

constexpr int default_part_limit = 8;
constexpr int forced_part_limit = 64;

// One part: the lines that start in [start, stop) of the file (stop -1:
// to its end), or up to the first line that ends the section.
struct section_part {
  long long start = 0;
  long long stop = -1;
  std::unique_ptr<tally_store> store;
  long long lines = 0;       // records walked
  long long end = 0;         // where its walk stopped: the next line's offset
  bool ends_section = false;  // it stopped at a line that ends the section
  bool failed = false;
};

bool parse_count(const std::string& text, int* count) {
  int n = 0;
  const char* last = text.data() + text.size();
  auto [next, error] = std::from_chars(text.data(), last, n);
  if (error != std::errc{} || next != last || n < 1) return false;
  *count = std::min(n, forced_part_limit);
  return true;
}

// Walks one part. The part of a later start begins with the end of a line
// that started before it, passed over; a part stops early where an earlier
// part has met the section's end (`section_end`, the least such offset).
void walk_part(const input_file& whole, section_part& part, tally_store& store, bool first,
               std::atomic<long long>& section_end) {
  input_file reader;
  open_input_part(reader, whole, first ? part.start : part.start - 1);
  const bool started = first || read_next_line(reader);
  while (started) {
    const long long at = find_input_position(reader);
    if ((part.stop >= 0 && at >= part.stop) || at > section_end.load(std::memory_order_relaxed)) break;
    if (!read_next_line(reader)) break;
    if (ends_section(reader.first_char)) {
      part.ends_section = true;
      part.end = at;
      long long known = section_end.load();
      while (at < known && !section_end.compare_exchange_weak(known, at)) {
      }
      break;
    }
    walk_record(store, reader.line);
    ++part.lines;
  }
  if (!part.ends_section) part.end = find_input_position(reader);
  part.failed = input_read_failed(reader);
}

// The parts of [start, size) of the file, each with an empty store made as
// `tallies` was.
std::vector<section_part> cut_parts(long long start, long long size, int count, const tally_store& tallies,
                                    run_date today) {
  std::vector<section_part> parts(static_cast<size_t>(count));
  const long long length = size - start;
  for (int k = 0; k < count; ++k) {
    section_part& part = parts[static_cast<size_t>(k)];
    part.start = start + length * k / count;
    part.stop = k + 1 < count ? start + length * (k + 1) / count : -1;
    // The first part goes on in the section's own store.
    if (k == 0) continue;
    part.store = std::make_unique<tally_store>();
    create_tallies(*part.store, tallies.report_kind, today);
    if (tallies.invalid_records.wanted) count_invalid_records(*part.store);
  }
  return parts;
}

}  // namespace

int choose_part_count(const std::string& forced, int processors) {
  int n = 0;
  if (parse_count(forced, &n)) return n;
  return std::clamp(processors, 1, default_part_limit);
}

bool part_count_forced(const std::string& forced) {
  int n = 0;
  return parse_count(forced, &n);
}

int plan_part_count(const input_file& input) {
  const long long size = size_of_open_file(input.fd);
  if (size < 0) return 1;
  const std::string forced = read_environment_text("MORVEL_THREADS");
  const int count = choose_part_count(forced, count_processors());
  if (part_count_forced(forced)) return count;
  const long long left = std::max(0LL, size - find_input_position(input));
  return static_cast<int>(std::clamp(left / min_part_bytes, 1LL, static_cast<long long>(count)));
}

bool walk_records_in_parts(input_file& input, tally_store& tallies, run_date today, int count) {
  const long long start = find_input_position(input);
  const long long size = size_of_open_file(input.fd);
  read_input_at_offsets(input);
  std::vector<section_part> parts = cut_parts(start, std::max(start, size), count, tallies, today);
  std::atomic<long long> section_end{size < 0 ? start : size};
  run_side_by_side(count, [&](int k) {
    section_part& part = parts[static_cast<size_t>(k)];
    walk_part(input, part, k == 0 ? tallies : *part.store, k == 0, section_end);
  });
  // The parts up to the first that met the section's end hold the section;
  // the rest counted lines past it, for nothing.
  bool failed = size_of_open_file(input.fd) < size;
  long long lines = 0, end = start;
  for (section_part& part : parts) {
    failed |= part.failed;
    if (part.store) merge_tallies(tallies, *part.store);
    part.store.reset();
    lines += part.lines;
    end = part.end;
    if (part.ends_section) break;
  }
  if (failed || !skip_input_to(input, end)) {
    input.failed = true;
    return false;
  }
  input.line_number += lines;
  return true;
}
