#pragma once

#include "report/format.h"
#include "tally/code_tally.h"

// Write the section of a coded element, or of one race flag position
// (the position number as element number). Return 0 when a reference file
// could not be read.
int print_code_section(report_writer& out, char report_kind, int element_number, const code_tally& tally,
                       int first_code, int last_code);
int print_flag_section(report_writer& out, char report_kind, int position_number, const code_tally& tally,
                       int first_code, int last_code);
