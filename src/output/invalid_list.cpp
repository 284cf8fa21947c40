#include "output/invalid_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <string_view>
#include <vector>

#include "format/catalogue.h"
#include "text/csv.h"
#include "output/output_file.h"
#include "reference/reference_files.h"
#include "format/report_kind.h"
#include "model/section_model.h"
#include "tally/code_tally.h"
#include "tally/date_tally.h"
#include "tally/field.h"
#include "tally/invalid_reason.h"
#include "tally/store.h"
#include "tally/value_tally.h"

namespace {

using code_check = invalid_listing::code_check;

// An invalid field of the current record: its entry, text and reason.
struct invalid_field {
  int entry;
  int start;  // the text is the record line's [start, start + length)
  int length;
  int reason;
};

constexpr int code_reason = static_cast<int>(invalid_reason::not_allowed_code);
constexpr int invalid_field_limit = static_cast<int>(invalid_log_size) + code_tally_count;

// The characters that make a text quoted in its CSV field, by byte value.
constexpr std::array<bool, 256> quoted_characters = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
  return table;
}();

bool needs_quotes(std::string_view text) {
  for (unsigned char c : text)
    if (quoted_characters[c]) return true;
  return false;
}

bool has_invalid_values(const catalogue_entry& e) {
  return e.kind == tally_kind::code || e.kind == tally_kind::position || e.kind == tally_kind::value ||
         e.kind == tally_kind::date;
}

bool is_code_entry(const catalogue_entry& e) { return e.kind == tally_kind::code || e.kind == tally_kind::position; }

// The rows go straight to the file, a large piece at a time.
void write_straight(invalid_listing& listing, std::string_view text) {
  if (!listing.write_failed && listing.file.stream && !write_output_straight(listing.file, text))
    listing.write_failed = true;
}

void write_pending(invalid_listing& listing) {
  if (listing.pending_length > 0) write_straight(listing, std::string_view(listing.pending.get(), listing.pending_length));
  listing.pending_length = 0;
}

void put_text(invalid_listing& listing, std::string_view text) {
  if (text.size() > invalid_listing::pending_size - listing.pending_length) {
    write_pending(listing);
    if (text.size() > invalid_listing::pending_size) {
      write_straight(listing, text);
      return;
    }
  }
  std::memcpy(listing.pending.get() + listing.pending_length, text.data(), text.size());
  listing.pending_length += text.size();
}

// Adds `step` to the number that ends "Foster Care,<line>" in place; false
// when the number needs one digit more (the text is then to be made anew).
bool step_row_start(char* start, size_t length, size_t prefix, long long step) {
  long long carry = step;
  for (size_t at = length; carry != 0; --at) {
    if (at == prefix) return false;
    long long digit = start[at - 1] - '0' + carry;
    start[at - 1] = static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  return true;
}

// Makes "Foster Care,<line>" of a record with rows: from the last one made,
// by counting up in place, where the line is a little after it.
void set_row_start(invalid_listing& listing, long long line_number) {
  char* start = listing.row_start;
  const size_t prefix = listing.report_prefix.size();
  const long long step = line_number - listing.row_start_line;
  if (listing.row_start_line < 0 || step <= 0 || step >= 1000 ||
      !step_row_start(start, listing.row_start_length, prefix, step)) {
    std::memcpy(start, listing.report_prefix.data(), prefix);
    char* end = std::to_chars(start + prefix, start + sizeof listing.row_start, line_number).ptr;
    listing.row_start_length = static_cast<size_t>(end - start);
  }
  listing.row_start_line = line_number;
}

// Copies `n` bytes 32 at a time: `from` holds at least n rounded up to 32,
// and `out` has room for them.
char* put_padded(char* out, const char* from, size_t n) {
  for (size_t at = 0; at < n; at += 32) std::memcpy(out + at, from + at, 32);
  return out + n;
}

// Copies a short text exactly, in a few moves.
char* put_short(char* out, const char* from, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(out, from, n);
    } else {
      std::memcpy(out, from, 8);
      std::memcpy(out + n - 8, from + n - 8, 8);
    }
  } else if (n >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    out[0] = from[0];
    out[n / 2] = from[n / 2];
    out[n - 1] = from[n - 1];
  }
  return out + n;
}

// Writes the rows of the current record's invalid fields, in report order.
void add_rows(invalid_listing& listing, line_text line, invalid_field* fields, int count, long long line_number) {
  if (count > 1)
    std::sort(fields, fields + count, [](const invalid_field& a, const invalid_field& b) { return a.entry < b.entry; });
  // "Foster Care,<line>" once for the record's rows.
  set_row_start(listing, line_number);
  const char* start = listing.row_start;
  const size_t start_length = listing.row_start_length;
  static_assert(sizeof listing.row_start >= 64, "the row start is copied 32 bytes at a time");
  std::string quoted;
  for (int i = 0; i < count; ++i) {
    const row_piece& middle = listing.entries[static_cast<size_t>(fields[i].entry)].middle;
    std::string_view text(line.data + fields[i].start, static_cast<size_t>(fields[i].length));
    if (needs_quotes(text)) {
      quoted.clear();
      append_csv_field(&quoted, text);
      text = quoted;
    }
    const row_piece& tail = listing.reason_tails[fields[i].reason];
    size_t row = start_length + middle.length + text.size() + tail.length;
    if (row > invalid_listing::pending_size - listing.pending_length) {
      put_text(listing, std::string_view(start, start_length));
      put_text(listing, middle.text());
      put_text(listing, text);
      put_text(listing, tail.text());
      continue;
    }
    char* out = listing.pending.get() + listing.pending_length;
    out = put_padded(out, start, start_length);
    out = put_padded(out, middle.padded.data(), middle.length);
    out = put_short(out, text.data(), text.size());
    put_padded(out, tail.padded.data(), tail.length);
    listing.pending_length += row;
  }
}

// Readies the listing's checks for a pass of the report kind whose tallies
// are in `store`, which from now on logs the invalid codes it meets.
// Returns the numbers of the elements that can hold invalid values.
std::vector<int> set_up_invalid_checks(invalid_listing& listing, char report_kind, tally_store& store) {
  listing.entries.clear();
  listing.code_checks.clear();
  listing.entry_of_slot.assign(value_tally_count, -1);
  listing.record_end = 0;
  for (int r = 0; r < invalid_reason_count; ++r) {
    std::string tail(1, ',');
    tail.append(invalid_reason_phrase(static_cast<invalid_reason>(r))).push_back('\n');
    listing.reason_tails[r].assign(std::move(tail));
  }
  std::vector<int> numbers;
  for (const catalogue_entry& e : find_catalogue(report_kind)) {
    if (!has_invalid_values(e)) continue;
    int index = static_cast<int>(listing.entries.size());
    listing.entries.push_back({&e, row_piece{}});
    numbers.push_back(e.number);
    if (is_code_entry(e))
      listing.code_checks.push_back({e.field_start, index});
    else
      listing.entry_of_slot[static_cast<size_t>(e.tally_slot)] = index;
    listing.record_end = std::max(listing.record_end, e.field_start + e.field_width);
  }
  listing.entry_at.assign(static_cast<size_t>(listing.record_end), -1);
  for (const code_check& c : listing.code_checks) listing.entry_at[static_cast<size_t>(c.offset)] = c.entry;

  listing.invalid_texts_seen = store.invalid_texts.counted;
  listing.unlisted_codes_seen = store.unlisted_codes.counted;
  store.unlisted_codes.wanted = true;
  return numbers;
}

// Finds the invalid fields of a record just walked into `store`, in the
// order met; returns how many.
int find_invalid_fields(invalid_listing& listing, const tally_store& store, line_text record, invalid_field* fields) {
  int count = 0;
  const unsigned char* line = reinterpret_cast<const unsigned char*>(record.data);
  if (record.length >= listing.record_end) {
    // The walk noted the offset of every invalid code it met.
    for (; listing.unlisted_codes_seen < store.unlisted_codes.counted; ++listing.unlisted_codes_seen) {
      int offset = store.unlisted_codes.offsets[listing.unlisted_codes_seen % unlisted_log_size];
      int entry = listing.entry_at[static_cast<size_t>(offset)];
      if (entry >= 0) fields[count++] = {entry, offset, 1, code_reason};
    }
  } else {
    listing.unlisted_codes_seen = store.unlisted_codes.counted;
    // A short line: a column past its end holds nothing.
    for (const code_check& c : listing.code_checks) {
      const catalogue_entry& e = *listing.entries[static_cast<size_t>(c.entry)].entry;
      unsigned char ch = c.offset < record.length ? line[c.offset] : 0;
      if (!is_listed_code(ch, e.first_code, e.last_code)) fields[count++] = {c.entry, c.offset, 1, code_reason};
    }
  }
  // An invalid value or date shows in the tallies' own log.
  for (; listing.invalid_texts_seen < store.invalid_texts.counted; ++listing.invalid_texts_seen) {
    const value_tally* tally = store.invalid_texts.tallies[listing.invalid_texts_seen % invalid_log_size];
    int entry = listing.entry_of_slot[static_cast<size_t>(tally - store.value_tallies)];
    if (entry < 0) continue;  // not a tally of this report
    const catalogue_entry& e = *listing.entries[static_cast<size_t>(entry)].entry;
    std::string_view text = cut_span(record, e.field_start, e.field_width);
    fields[count++] = {entry, e.field_start, static_cast<int>(text.size()),
                        static_cast<int>(find_invalid_reason(e, text, store.calendar.today))};
  }
  return count;
}

// True when a record just walked into `store` holds an invalid value: the
// checks of find_invalid_fields, ended at the first one found, with the
// logs read to their end.
bool holds_invalid_value(invalid_listing& listing, const tally_store& store, line_text record) {
  bool found = false;
  if (record.length >= listing.record_end) {
    for (; !found && listing.unlisted_codes_seen < store.unlisted_codes.counted; ++listing.unlisted_codes_seen)
      found = listing.entry_at[store.unlisted_codes.offsets[listing.unlisted_codes_seen % unlisted_log_size]] >= 0;
  } else {
    const unsigned char* line = reinterpret_cast<const unsigned char*>(record.data);
    for (const code_check& c : listing.code_checks) {
      const catalogue_entry& e = *listing.entries[static_cast<size_t>(c.entry)].entry;
      unsigned char ch = c.offset < record.length ? line[c.offset] : 0;
      if (!is_listed_code(ch, e.first_code, e.last_code)) {
        found = true;
        break;
      }
    }
  }
  listing.unlisted_codes_seen = store.unlisted_codes.counted;
  for (; !found && listing.invalid_texts_seen < store.invalid_texts.counted; ++listing.invalid_texts_seen) {
    const value_tally* tally = store.invalid_texts.tallies[listing.invalid_texts_seen % invalid_log_size];
    found = listing.entry_of_slot[static_cast<size_t>(tally - store.value_tallies)] >= 0;
  }
  listing.invalid_texts_seen = store.invalid_texts.counted;
  return found;
}

void drop_listing(invalid_listing& listing) {
  listing.pending_length = 0;
  discard_output_file(listing.file);
  listing.open = false;
}

int fail_listing(invalid_listing& listing) {
  drop_listing(listing);
  return 0;
}

}  // namespace

int open_invalid_list(invalid_listing& listing, const std::string& name) {
  listing.name = name;
  listing.write_failed = false;
  if (!open_output_file(listing.file, name, in_place_emptied::at_open)) return fail_listing(listing);
  std::string header;
  append_csv_row(&header, {"report", "line", "element", "title", "text", "reason"});
  put_text(listing, header);
  listing.open = true;
  return 1;
}

int start_invalid_list_pass(invalid_listing& listing, char report_kind, tally_store& store,
                            reference_data& references) {
  listing.report_prefix = report_kind == 'F' ? "Foster Care," : "Adoption,";
  listing.row_start_line = -1;
  std::vector<int> numbers = set_up_invalid_checks(listing, report_kind, store);
  std::vector<std::string> titles;
  if (!read_element_titles(references, report_kind, numbers, &titles)) return 0;
  for (size_t i = 0; i < titles.size(); ++i) {
    std::string middle(1, ',');
    middle.append(section_label(*listing.entries[i].entry)).push_back(',');
    append_csv_field(&middle, titles[i]);
    middle.push_back(',');
    listing.entries[i].middle.assign(std::move(middle));
  }
  return 1;
}

bool list_logged_invalid_values(invalid_listing& listing, const tally_store& store, line_text record,
                                long long line_number) {
  invalid_field fields[invalid_field_limit];
  int count = find_invalid_fields(listing, store, record, fields);
  if (count) add_rows(listing, record, fields, count, line_number);
  return count != 0;
}

int ready_invalid_list(invalid_listing& listing) {
  if (!listing.open) return 1;
  write_pending(listing);
  if (listing.write_failed || std::fflush(listing.file.stream) != 0 || std::ferror(listing.file.stream))
    return fail_listing(listing);
  return 1;
}

output_file* find_invalid_list_file(invalid_listing& listing) { return listing.open ? &listing.file : nullptr; }

void close_invalid_list(invalid_listing& listing) {
  if (listing.open) drop_listing(listing);
}

void want_invalid_record_counts(invalid_record_counter& counter) {
  counter.wanted = true;
  if (!counter.checks) counter.checks = std::make_unique<invalid_listing>();
}

void start_invalid_record_pass(invalid_record_counter& counter, char report_kind, tally_store& store) {
  counter.report = report_kind == 'F' ? 0 : 1;
  set_up_invalid_checks(*counter.checks, report_kind, store);
}

void count_listed_record(invalid_record_counter& counter) { ++counter.records[counter.report]; }

void count_invalid_record(invalid_record_counter& counter, const tally_store& store, line_text record) {
  if (holds_invalid_value(*counter.checks, store, record)) ++counter.records[counter.report];
}
