/*
 * Turns the invalid fields found in each record into CSV rows and gathers them in a buffer that
 * goes to the file in large pieces. The listing is opened once, each pass prepares the texts its
 * rows share, records are then listed in turn, and the readying step writes out what is left. A
 * row is made by laying prepared pieces side by side around the field's own text. A failed write
 * is remembered in the listing and stops later ones, but it is reported only when the listing is
 * readied.
 */
#include "output/invalid_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/catalogue.h"
#include "text/csv.h"
#include "output/output_file.h"
#include "reference/reference_files.h"
#include "format/report_kind.h"
#include "model/section_model.h"
#include "tally/field.h"
#include "tally/invalid_fields.h"
#include "tally/invalid_reason.h"
#include "tally/store.h"

namespace {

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

bool has_invalid_values(const catalogue_entry& e) { return has_code_tally(e) || has_value_tally(e); }

// The rows go straight to the file, a large piece at a time.
void write_straight(invalid_listing& listing, std::string_view text) {
  if (!listing.write_failed && listing.file.stream && !write_output_straight(listing.file, text))
    listing.write_failed = true;
}

void write_pending(invalid_listing& listing) {
  if (listing.pending_length > 0) write_straight(listing, std::string_view(listing.pending.get(), listing.pending_length));
  // Cleared even after a failed write, so the buffer has room again and the run can go on until
  // ready_invalid_list reports the failure.
  listing.pending_length = 0;
}

void put_text(invalid_listing& listing, std::string_view text) {
  // Pending text goes out first so that the order holds; a text larger than the whole buffer then
  // bypasses it.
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
  // Works from the last digit back: 1997 plus 5 gives 2, 0, 0, then 2 with no carry left, so 2002.
  // For 98 plus 3 a carry is left over at the prefix when the digits are already overwritten,
  // which is why the caller has to write the number afresh.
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
  // With no earlier line in this pass, the same line, a step back or a jump of 1000 or more, the
  // start is written from scratch. The longer prefix and the longest line number take 31 of the 64
  // bytes.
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
  // A piece of 14 bytes is copied as 32, and the 18 extra bytes are overwritten by what follows,
  // so the pieces of a row must be laid down from left to right.
  for (size_t at = 0; at < n; at += 32) std::memcpy(out + at, from + at, 32);
  return out + n;
}

// Copies a short text exactly, in a few moves.
char* put_short(char* out, const char* from, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(out, from, n);
    } else {
      // The two moves overlap below 16 bytes: with 13 they cover bytes 0 to 7 and 5 to 12, and
      // neither touches a byte outside the text.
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
    const row_piece& middle = listing.middles[static_cast<size_t>(fields[i].entry)];
    std::string_view text(line.data + fields[i].start, static_cast<size_t>(fields[i].length));
    if (needs_quotes(text)) {
      quoted.clear();
      append_csv_field(&quoted, text);
      text = quoted;
    }
    const row_piece& tail = listing.reason_tails[static_cast<int>(fields[i].reason)];
    size_t row = start_length + middle.length + text.size() + tail.length;
    // A row that does not fit goes through put_text piece by piece, which empties the buffer on
    // the way. On the fast path below, the padded copies run at most 31 bytes past the row's end,
    // within the 64 spare bytes of the buffer.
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
    // The field's text may lie in the record itself, with no padding promised behind it, so it is
    // copied exactly.
    out = put_short(out, text.data(), text.size());
    put_padded(out, tail.padded.data(), tail.length);
    listing.pending_length += row;
  }
}

void drop_listing(invalid_listing& listing) {
  listing.pending_length = 0;
  discard_output_file(listing.file);
  listing.open = false;
}

bool fail_listing(invalid_listing& listing) {
  drop_listing(listing);
  return false;
}

// The reason tails of the rows, ",reason\n".
void make_reason_tails(invalid_listing& listing) {
  for (int r = 0; r < invalid_reason_count; ++r) {
    std::string tail(1, ',');
    // The phrase goes in without quoting, so it must hold no comma, quote or line break.
    tail.append(invalid_reason_phrase(static_cast<invalid_reason>(r))).push_back('\n');
    listing.reason_tails[r].assign(std::move(tail));
  }
}

}  // namespace

bool open_invalid_list(invalid_listing& listing, const std::string& name) {
  listing.name = name;
  listing.write_failed = false;
  if (!open_output_file(listing.file, name, in_place_emptied::at_open)) return fail_listing(listing);
  std::string header;
  append_csv_row(&header, {"report", "line", "element", "title", "text", "reason"});
  put_text(listing, header);
  make_reason_tails(listing);
  listing.open = true;
  return true;
}

bool start_invalid_list_pass(invalid_listing& listing, char report_kind, tally_store& store,
                             reference_data& references) {
  listing.report_prefix = report_kind == 'F' ? "Foster Care," : "Adoption,";
  // The prefix has just been set anew, so the old row start must not be counted up; -1 forces a
  // fresh one.
  listing.row_start_line = -1;
  listing.logged = log_invalid_codes(store);
  const std::span<const catalogue_entry> entries = find_catalogue(report_kind);
  std::vector<size_t> listed;
  std::vector<int> numbers;
  for (size_t i = 0; i < entries.size(); ++i)
    if (has_invalid_values(entries[i])) {
      listed.push_back(i);
      numbers.push_back(entries[i].number);
    }
  std::vector<std::string> titles;
  if (!read_element_titles(references, report_kind, numbers, &titles)) return false;
  // Indexed by catalogue position, as the entry of an invalid field is, while titles are read only
  // for entries that can have invalid values; `listed` leads from the one to the other.
  listing.middles.assign(entries.size(), row_piece{});
  for (size_t k = 0; k < listed.size() && k < titles.size(); ++k) {
    std::string middle(1, ',');
    middle.append(section_label(entries[listed[k]])).push_back(',');
    append_csv_field(&middle, titles[k]);
    middle.push_back(',');
    listing.middles[listed[k]].assign(std::move(middle));
  }
  return true;
}

bool list_logged_invalid_values(invalid_listing& listing, const tally_store& store, line_text record,
                                long long line_number) {
  invalid_field fields[invalid_field_limit];
  int count = find_invalid_fields(store, record, listing.logged, fields);
  if (count) add_rows(listing, record, fields, count, line_number);
  return count != 0;
}

bool ready_invalid_list(invalid_listing& listing) {
  if (!listing.open) return true;
  // Written before write_failed is tested, since this last write can fail too.
  write_pending(listing);
  if (listing.write_failed || std::fflush(listing.file.stream) != 0 || std::ferror(listing.file.stream))
    return fail_listing(listing);
  return true;
}

output_file* find_invalid_list_file(invalid_listing& listing) { return listing.open ? &listing.file : nullptr; }

void close_invalid_list(invalid_listing& listing) {
  // A listing that failed while being readied is no longer open, so it is not dropped twice.
  if (listing.open) drop_listing(listing);
}
