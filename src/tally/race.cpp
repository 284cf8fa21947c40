#include "tally/race.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "format/layout.h"
#include "tally/code_tally.h"
#include "tally/field.h"

namespace {
// A race field's group, its columns from the record layout.
constexpr race_group make_race_group(char report_kind, int element_number) {
  return {report_kind, element_number, find_field(report_kind, element_number).start, {}, {}};
}

race_group race_groups[2][race_groups_per_report] = {
    {make_race_group('F', 8), make_race_group('F', 52), make_race_group('F', 54)},
    {make_race_group('A', 7), make_race_group('A', 25), make_race_group('A', 27)},
};

}  // namespace

race_group* find_race_groups(char report_kind) { return race_groups[report_kind == 'F' ? 0 : 1]; }

race_group* find_race_group(char report_kind, int element_number) {
  race_group* groups = find_race_groups(report_kind);
  for (int i = 0; i < race_groups_per_report; ++i)
    if (groups[i].element_number == element_number) return &groups[i];
  return nullptr;
}

void count_race_combinations(char report_kind) {
  race_group* groups = find_race_groups(report_kind);
  for (int g = 0; g < race_groups_per_report; ++g) {
    race_group& group = groups[g];
    if (group.field_start + 8 <= record_line.length) {
      count_race_flags(group.counts, record_line.data + group.field_start);
    } else {
      std::string_view flags = cut_span(group.field_start, 6);
      unsigned set = 0;
      for (char c : flags) set += c == '1';
      count_flag_set(group.counts, set, flags.size() == 6 && flags[5] == '1');
    }
  }
}

namespace {
void add_code_count(code_tally& tally, unsigned char c, std::uint64_t n) {
  if (n == 0) return;
  if (tally.counts[c] == 0) tally.seen_order[tally.seen_distinct++] = c;
  tally.counts[c] += n;
}
}  // namespace

void fold_race_patterns(race_group& group, code_tally* const positions[6]) {
  for (unsigned pattern = 0; pattern < race_blank_pattern; ++pattern) {
    std::uint64_t n = group.pattern_counts[pattern];
    if (n == 0) continue;
    for (unsigned i = 0; i < 6; ++i) add_code_count(*positions[i], (pattern >> i) & 1 ? '1' : '0', n);
    unsigned set = static_cast<unsigned>(std::popcount(pattern));
    long long count = static_cast<long long>(n);
    if (set >= 2) {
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
  std::uint64_t blank = group.pattern_counts[race_blank_pattern];
  for (unsigned i = 0; i < 6; ++i) add_code_count(*positions[i], ' ', blank);
  group.counts.no_race += static_cast<long long>(blank);
  for (std::uint64_t& n : group.pattern_counts) n = 0;
}

void reset_race_groups() {
  for (auto& report : race_groups)
    for (race_group& group : report) {
      group.counts = race_combination{};
      for (std::uint64_t& n : group.pattern_counts) n = 0;
    }
}
