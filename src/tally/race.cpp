/*
 * Counts how many race flags records set, in two ways that end in the same race_combination.
 * count_race_combinations takes a line at once, whatever its flags hold, while fold_race_patterns
 * later spreads counts gathered by pattern over the combinations and the six position tallies. A
 * field counted under a pattern must therefore not also go through count_race_combinations, or it
 * would count twice.
 */
#include "tally/race.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "format/layout.h"
#include "tally/code_tally.h"
#include "tally/field.h"

race_group* find_race_group(race_groups& races, int element_number) {
  for (race_group& group : races.groups)
    if (group.element_number == element_number) return &group;
  return nullptr;
}

const race_group* find_race_group(const race_groups& races, int element_number) {
  for (const race_group& group : races.groups)
    if (group.element_number == element_number) return &group;
  return nullptr;
}

void count_race_combinations(race_groups& races, line_text line) {
  for (race_group& group : races.groups) {
    // count_race_flags loads eight bytes although only six are flags, so a field too near the
    // line's end is counted character by character instead.
    if (group.field_start + 8 <= line.length) {
      count_race_flags(group.counts, line.data + group.field_start);
    } else {
      std::string_view flags = cut_span(line, group.field_start, 6);
      unsigned set = 0;
      for (char c : flags) set += c == '1';
      // The sixth flag exists only when the cut kept its full width; a missing flag counts as not
      // set.
      count_flag_set(group.counts, set, flags.size() == 6 && flags[5] == '1');
    }
  }
}

namespace {
void add_code_count(code_tally& tally, unsigned char c, std::uint64_t n) {
  // Without this return a character that never occurred would enter seen_order.
  if (n == 0) return;
  if (tally.counts[c] == 0) tally.seen_order[tally.seen_distinct++] = c;
  tally.counts[c] += n;
}
}  // namespace

void fold_race_patterns(race_group& group, code_tally* const positions[6]) {
  for (unsigned pattern = 0; pattern < race_blank_pattern; ++pattern) {
    std::uint64_t n = group.pattern_counts[pattern];
    if (n == 0) continue;
    // Bit i belongs to flag i: pattern 5 (binary 000101) adds n times '1' to positions 0 and 2 and
    // '0' to the other four, then counts as two flags set.
    for (unsigned i = 0; i < 6; ++i) add_code_count(*positions[i], (pattern >> i) & 1 ? '1' : '0', n);
    unsigned set = static_cast<unsigned>(std::popcount(pattern));
    long long count = static_cast<long long>(n);
    if (set >= 2) {
      // Bit 5 is the sixth flag, the same split that count_flag_set makes for a single record.
      if (pattern & 0x20)
        group.counts.unable_plus_race += count;
      else
        group.counts.two_or_more += count;
    } else if (set == 1) {
      group.counts.one_race += count;
    } else {
      group.counts.no_race += count;
    }
  }
  // Blank fields are kept out of the loop above because their index, 64, is no flag pattern; read
  // as bits it would set no position but add '0' to each.
  std::uint64_t blank = group.pattern_counts[race_blank_pattern];
  for (unsigned i = 0; i < 6; ++i) add_code_count(*positions[i], ' ', blank);
  group.counts.no_race += static_cast<long long>(blank);
  // Cleared so that a later fold adds only what was counted since.
  for (std::uint64_t& n : group.pattern_counts) n = 0;
}
