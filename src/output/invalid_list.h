// The invalid-value listing: one CSV row for every value that a report
// counts among its element's invalid values, with the line that holds it.
#pragma once

#include <string>

#include "reference/reference_files.h"
#include "tally/field.h"
#include "tally/store.h"

struct output_file;

// True while a listing is being written: the passes then hand every record
// to list_invalid_values.
extern bool invalid_list_open;

// Opens the listing under `name` (after the input file is open; the caller
// has checked that the name leads to no file the run reads or writes) and
// writes its header row. Returns 0 when it cannot be opened.
int open_invalid_list(const std::string& name);

// Readies the listing for a pass of the report kind whose tallies are in
// `store` (which then logs the invalid codes it meets): reads the titles of its
// elements. Returns 0 when elements_race cannot be read (failed_reference_file
// names it).
int start_invalid_list_pass(char report_kind, tally_store& store, reference_data& references);

// Lists the invalid values of a record just walked into `store` (line
// `line_number` of the input file) of the pass under way.
void list_invalid_values(const tally_store& store, line_text record, long long line_number);

// Hands every row to the file before the run's outputs are put in place.
// Returns 0 when that fails (the listing is then dropped); 1 when no listing
// is open.
int ready_invalid_list();

// The listing's file, written to its end, for the run to put in place with
// its other outputs; null when no listing is open.
output_file* find_invalid_list_file();

// Ends the listing: a file that was not put in place is dropped, and a file
// of its name is left as it was.
void close_invalid_list();
