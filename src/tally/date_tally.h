// Tallies of date fields, checked against the calendar and the run date and
// counted by year.
#pragma once

#include <string_view>

#include "tally/value_tally.h"

// The run date: no date after it is valid.
extern int run_year;
extern int run_month;
extern int run_day;

int is_leap_year(int year);

// Whether a date field text of the given field width (8 YYYYMMDD, 6 YYYYMM,
// 4 YYYY) is a valid date; its year is stored in *year when it is.
bool check_date(std::string_view text, int width, int* year);

void tally_date_field(char report_kind, int element_number, value_tally& tally);
// The same with the field already cut.
void count_date_text(value_tally& tally, std::string_view text, int width);
