// The report writer: the header and every section of a report, in the
// order of its catalogue.
#pragma once

#include "report/header.h"
#include "tally/store.h"

// Writes the report of the report kind ('F', any other character adoption)
// from the pass's tallies through `out`. Returns 0 when a reference file could not be read
// (failed_reference_file names it; the run must end).
int write_report(report_writer& out, char report_kind, const report_facts& facts, const tally_store& tallies);
