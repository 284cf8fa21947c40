// Tallies of one-character coded fields and of single race flag positions.
#pragma once

#include <cstdint>
#include <vector>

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
void tally_code_field(char report_kind, int element_number, code_tally& tally, int first_code,
                      int last_code);
// Counts one record's flag at position_number (element x 10 + position).
void tally_code_position(char report_kind, int position_number, code_tally& tally,
                         int first_code, int last_code);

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
