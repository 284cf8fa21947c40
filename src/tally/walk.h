// The per-record walk of a section: every counted field of a record into
// its tally of the store, unrolled over the catalogue at compile time.
#pragma once

// start_record_walk once the tallies are created, walk_record for every
// record, finish_record_walk when the section ends, which brings into the
// tallies what the walk counted for the section as a whole.
void start_record_walk(char report_kind);
// Counts the current record (record_line) into every tally of the report kind.
void walk_record(char report_kind);
void finish_record_walk(char report_kind);
