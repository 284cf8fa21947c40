#pragma once

#include <string>

#include "report/format.h"
#include "tally/value_tally.h"

// Write the section of a date element (valid dates by year) and of a value
// element (valid values one by one, with their mean and median). Return 0
// when a reference file could not be read.
int print_date_section(report_writer& out, char report_kind, int element_number, const value_tally& tally,
                       int distinct_count);
int print_value_section(report_writer& out, char report_kind, int element_number, const value_tally& tally,
                        int distinct_count);

struct median {
  long long whole = 0;
  bool half = false;  // the median lies halfway above `whole`
};
// The median of the valid values, walking them in report order. Needs at
// least one valid record.
median tally_median(const value_tally& tally, const std::vector<std::uint32_t>& valid_order);
// The median as the reports print it: the whole part, ".5" when half.
std::string format_median(const median& m);
