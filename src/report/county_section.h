#pragma once

#include "report/format.h"
#include "tally/value_tally.h"

// Writes the county section of foster care element 3 from its tally.
// Returns 0 when a reference file could not be read.
int print_county_section(report_writer& out, const value_tally& tally);
