// Race combinations: how many race flags each record sets in each of the
// three six-flag race fields of its report.
#pragma once

#include <cstdint>
#include <cstring>

#include "format/layout.h"
#include "tally/field.h"

struct race_combination {
  long long two_or_more = 0;       // two or more flags, the sixth not among them
  long long unable_plus_race = 0;  // two or more flags, the sixth among them
  long long one_race = 0;          // exactly one flag
  long long no_race = 0;           // no flag
};

// Index of pattern_counts that counts six blanks.
constexpr unsigned race_blank_pattern = 64;

// One race field counted for combinations.
struct race_group {
  char report_kind;
  int element_number;
  int field_start;  // offset of the field's first flag
  race_combination counts;
  // The per-record walk counts a field of six flags that are each 0 or 1
  // under its pattern (bit i set when flag i is 1), and a field of six
  // blanks under race_blank_pattern; fold_race_patterns turns these into
  // combination and position counts when the section ends.
  std::uint64_t pattern_counts[race_blank_pattern + 1];
};

constexpr int race_groups_per_report = 3;
// The three groups of a report, in report order.
struct race_groups {
  race_group groups[race_groups_per_report];
};
// The empty groups of a report kind ('F', anything else adoption).
constexpr race_groups make_race_groups(char report_kind) {
  auto group = [report_kind](int element_number) {
    return race_group{report_kind, element_number, find_field(report_kind, element_number).start, {}, {}};
  };
  if (report_kind == 'F') return {{group(8), group(52), group(54)}};
  return {{group(7), group(25), group(27)}};
}
// The group of one race element, or null.
race_group* find_race_group(race_groups& races, int element_number);
const race_group* find_race_group(const race_groups& races, int element_number);

// Counts one record's race fields for combinations.
void count_race_combinations(race_groups& races, line_text line);

// Counts one record of a group: `set` flags were '1', `sixth` tells
// whether the sixth flag was one of them.
inline void count_flag_set(race_combination& counts, unsigned set, bool sixth) {
  if (set >= 2) {
    if (sixth)
      ++counts.unable_plus_race;
    else
      ++counts.two_or_more;
  } else if (set == 1) {
    ++counts.one_race;
  } else {
    ++counts.no_race;
  }
}

// Counts one group's field from its six flags; the line must hold eight
// characters from the field's start.
inline void count_race_flags(race_combination& counts, const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  // Bytes equal to '1' become 0x80 in `ones`; the other bytes become 0.
  std::uint64_t y = x ^ 0x3131313131313131ULL;
  std::uint64_t t = ((y & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | y | 0x7F7F7F7F7F7F7F7FULL;
  std::uint64_t ones = ~t & 0x0000808080808080ULL;
  unsigned set = static_cast<unsigned>((((ones >> 7) * 0x0101010101010101ULL) >> 56) & 0xff);
  count_flag_set(counts, set, (ones >> 40) != 0);
}
// Counts one group's field under its pattern when its six flags are all 0
// or 1, or all blank; false for any other field, which the caller counts
// through the general routines. The line must hold eight characters from
// the field's start.
inline bool count_race_pattern(race_group& group, const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  x &= 0x0000FFFFFFFFFFFFULL;
  std::uint64_t y = x ^ 0x0000303030303030ULL;  // flags of 0 or 1 become bytes 0 or 1
  bool flags = (y & 0x0000FEFEFEFEFEFEULL) == 0;
  bool blank = x == 0x0000202020202020ULL;
  // Gathers bit 0 of bytes 0 to 5 into bits 56 to 61; no two products meet.
  unsigned pattern = static_cast<unsigned>((y * 0x0102040810200000ULL) >> 56);
  unsigned index = flags ? pattern : race_blank_pattern;
  if (!(flags || blank)) return false;
  ++group.pattern_counts[index];
  return true;
}

struct code_tally;
// Adds the group's pattern counts to its combination counts and to the
// code tallies of its six positions, and clears them.
void fold_race_patterns(race_group& group, code_tally* const positions[6]);
