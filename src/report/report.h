// The report writer: the header and every section of a report, in the
// order of its catalogue.
#pragma once

// Writes the report of the report kind ('F', any other character adoption)
// to report_file. Returns 0 when a reference file could not be read (the
// run must end).
int write_report(char report_kind);
