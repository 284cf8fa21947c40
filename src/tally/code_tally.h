// Tallies of one-character coded fields and of single race flag positions.
#pragma once

#include <cstdint>
#include <vector>

#include "tally/field.h"

// A code tally counts every record under the character its field held (NUL
// when the field lies past the end of the line), and notes each character
// the first time it appears. What the report shows follows from these
// counts and the element's range: blank or NUL is Not Reported (the head),
// a digit of the range is that code, anything else is invalid, listed in
// order of first appearance. Counting a record costs one increment.
struct code_tally {
  std::uint64_t counts[256] = {};
  unsigned char seen_order[256] = {};  // characters in order of first appearance
  int seen_distinct = 0;
};

// Counts one record's one-character field of element_number.
void tally_code_field(line_text line, char report_kind, int element_number, code_tally& tally);
// Counts one record's flag at position_number (element x 10 + position).
void tally_code_position(line_text line, char report_kind, int position_number, code_tally& tally);

// While `wanted` is set, the walk of a record that lies wholly in its line
// notes the offset of every one-character field it finds holding an invalid
// character (neither blank nor a code of the range): `counted` counts them,
// and the last unlisted_log_size offsets are kept in `offsets` (entry
// n % size), so that the invalid codes of a record can be found.
constexpr std::uint64_t unlisted_log_size = 128;  // more than a record has code fields
struct unlisted_code_log {
  bool wanted = false;
  std::uint64_t counted = 0;
  std::uint16_t offsets[unlisted_log_size] = {};
};
// What each one-character code column of the walk's windows of sixteen
// characters accepts without a look: a blank or a character within
// [low, low + span]. It starts as the column's range; while no listing
// wants the invalid codes, the walk widens it by the characters next to it
// that the column's tally has counted already, so that a code met once
// costs nothing after.
constexpr int code_window_limit = 16;
struct code_window_ranges {
  unsigned char low[code_window_limit][16] = {};
  unsigned char span[code_window_limit][16] = {};
};

inline void note_unlisted_code(unlisted_code_log& log, int offset) {
  if (log.wanted) log.offsets[log.counted++ % unlisted_log_size] = static_cast<std::uint16_t>(offset);
}

inline void count_code_character(code_tally& tally, unsigned char c) {
  if (tally.counts[c]++ == 0) tally.seen_order[tally.seen_distinct++] = c;
}

// Records whose field was blank or missing.
long long count_code_head(const code_tally& tally);
// Records that held `code` (a code of the range).
long long count_code(const code_tally& tally, int code);
// Whether c is counted under a valid code or as Not Reported for the range.
inline bool is_listed_code(unsigned char c, int first_code, int last_code) {
  return c == 0 || c == ' ' || (c >= '0' + first_code && c <= '0' + last_code);
}
// The invalid characters for the range, in order of first appearance.
std::vector<unsigned char> find_invalid_codes(const code_tally& tally, int first_code, int last_code);
// Number of records the tally has counted.
long long count_code_records(const code_tally& tally);
