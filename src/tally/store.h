// The tally store: every tally of both reports. Entries of the two
// catalogues marked as shared use one tally object.
#pragma once

#include "tally/code_tally.h"
#include "tally/value_tally.h"

constexpr int code_tally_count = 76;
constexpr int value_tally_count = 19;  // value and date tallies

struct tally_store {
  code_tally code_tallies[code_tally_count];
  value_tally value_tallies[value_tally_count];
};
extern tally_store tallies;

// Makes every tally of the report kind empty.
void create_tallies(char report_kind);
// Frees everything the tallies of the report kind hold.
void release_tallies(char report_kind);
