// The tally store: every tally of both reports. Entries of the two
// catalogues marked as shared use one tally object.
#pragma once

#include "format/catalogue.h"
#include "tally/code_tally.h"
#include "tally/value_tally.h"

// One tally per slot of the catalogues.
constexpr int code_tally_count = code_tally_slots;
constexpr int value_tally_count = value_tally_slots;  // value and date tallies

struct tally_store {
  code_tally code_tallies[code_tally_count];
  value_tally value_tallies[value_tally_count];
};
extern tally_store tallies;

// Makes every tally of the report kind empty.
void create_tallies(char report_kind);
// Frees everything the tallies of the report kind hold.
void release_tallies(char report_kind);
