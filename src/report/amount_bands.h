#pragma once

#include "report/format.h"
#include "tally/value_tally.h"

struct amount_band {
  const char* row;  // the row's label, padded to fourteen characters
  long long low;
  long long high;
};
constexpr int amount_band_count = 11;
extern const amount_band amount_bands[amount_band_count];

// Writes an amount element in its eleven bands, with the median. Returns 0
// when a reference file could not be read.
int print_amount_bands(report_writer& out, char report_kind, int element_number, const value_tally& tally,
                       int distinct_count);
