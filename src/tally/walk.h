// The per-record walk of a section: every counted field of a record into
// its tally of the store, unrolled over the catalogue at compile time.
#pragma once

#include "tally/field.h"
#include "tally/store.h"

// Sets what the code columns of the report accept without a look to their
// ranges; create_tallies calls it.
void reset_code_ranges(tally_store& store);
// Counts one record line into every tally of the store's report (a store
// made by create_tallies).
void walk_record(tally_store& store, line_text line);
// Brings into the tallies what the walk counted for the section as a whole;
// called once when the section ends, before the tallies are read.
void finish_record_walk(tally_store& store);
