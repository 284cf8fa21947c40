#include "tally/race.h"

#include "tally/field.h"

namespace {
race_group race_groups[2][race_groups_per_report] = {
    {{'F', 8, {}}, {'F', 52, {}}, {'F', 54, {}}},
    {{'A', 7, {}}, {'A', 25, {}}, {'A', 27, {}}},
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
    std::string_view flags = cut_field(report_kind, groups[g].element_number);
    int set = 0;
    for (char c : flags) set += c == '1';
    race_combination& counts = groups[g].counts;
    if (set >= 2) {
      if (flags.size() == 6 && flags[5] == '1')
        ++counts.unable_plus_race;
      else
        ++counts.two_or_more;
    } else if (set == 1) {
      ++counts.one_race;
    } else {
      ++counts.no_race;
    }
  }
}

void reset_race_groups() {
  for (auto& report : race_groups)
    for (race_group& group : report) group.counts = race_combination{};
}
