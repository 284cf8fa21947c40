// Tallies of one-character coded fields and of single race flag positions.
#pragma once

#include <cstdint>

// A code tally: the Not Reported count (`head`), one count per code of the
// element's range, and the characters that are not allowed, each with its
// count, in the order in which they first appeared. Indexed by character so
// that counting a record costs O(1).
struct code_tally {
  long long head = 0;             // records whose field was blank or missing
  long long code_counts[10] = {};  // by code digit; the range is passed with every call
  long long invalid_counts[256] = {};
  unsigned char invalid_order[256] = {};  // invalid characters, first appearance first
  int invalid_distinct = 0;
};

// Counts one record's one-character field of element_number.
void tally_code_field(char report_kind, int element_number, code_tally& tally, int first_code,
                      int last_code);
// Counts one record's flag at position_number (element x 10 + position).
void tally_code_position(char report_kind, int position_number, code_tally& tally,
                         int first_code, int last_code);

// Counts one character: NUL or a blank as Not Reported, a digit of the range
// as that code, anything else as an invalid character.
inline void count_code_character(code_tally& tally, unsigned char c, int first_code,
                                 int last_code) {
  if (c == 0 || c == ' ') {
    ++tally.head;
    return;
  }
  int code = c - '0';
  if (code >= first_code && code <= last_code && code >= 0 && code <= 9) {
    ++tally.code_counts[code];
    return;
  }
  if (tally.invalid_counts[c]++ == 0) tally.invalid_order[tally.invalid_distinct++] = c;
}

// Number of records the tally has counted.
long long count_code_records(const code_tally& tally, int first_code, int last_code);
