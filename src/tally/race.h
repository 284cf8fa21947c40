// Race combinations: how many race flags each record sets in each of the
// three six-flag race fields of its report.
#pragma once

struct race_combination {
  long long two_or_more = 0;       // two or more flags, the sixth not among them
  long long unable_plus_race = 0;  // two or more flags, the sixth among them
  long long one_race = 0;          // exactly one flag
  long long no_race = 0;           // no flag
};

// One race field counted for combinations.
struct race_group {
  char report_kind;
  int element_number;
  int field_start;  // offset of the field's first flag
  race_combination counts;
};

constexpr int race_groups_per_report = 3;
// The three groups of a report kind ('F', anything else adoption).
race_group* find_race_groups(char report_kind);
// The group of one race element, or null.
race_group* find_race_group(char report_kind, int element_number);

void count_race_combinations(char report_kind);
void reset_race_groups();
