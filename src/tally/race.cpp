#include "tally/race.h"

#include <cstdint>
#include <cstring>

#include "driver/layout.h"
#include "tally/field.h"

namespace {
// A race field's group, its columns from the record layout.
constexpr race_group make_race_group(char report_kind, int element_number) {
  return {report_kind, element_number, find_field(report_kind, element_number).start, {}};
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

void reset_race_groups() {
  for (auto& report : race_groups)
    for (race_group& group : report) group.counts = race_combination{};
}
