#pragma once

#include "report/format.h"
#include "tally/race.h"

// Writes the two-or-more-races summary of one race field's group (foster
// care 8, 52, 54; adoption 7, 25, 27); any other element writes nothing.
void print_race_summary(report_writer& out, char report_kind, const race_group& group);
void print_race_summary_heading(report_writer& out, int element_number);
