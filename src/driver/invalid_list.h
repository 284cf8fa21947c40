// The invalid-value listing: one CSV row for every value that a report
// counts among its element's invalid values, with the line that holds it.
#pragma once

#include <string>
#include <vector>

// True while a listing is being written: the passes then hand every record
// to list_invalid_values.
extern bool invalid_list_open;

// Opens the listing under `name` (after the input file is open) and writes
// its header row. The name may not lead to the input file, a reference file
// or one of `other_outputs`. Returns 0 after writing the failure messages.
int open_invalid_list(const std::string& name, const std::vector<std::string>& other_outputs);

// Readies the listing for a pass of the report kind: reads the titles of its
// elements. Returns 0 (the messages written) when elements_race cannot be read.
int start_invalid_list_pass(char report_kind);

// Lists the invalid values of the current record of the pass under way.
void list_invalid_values();

// Ends the listing: when the run succeeded it is put in place under its
// name; otherwise it is dropped and a file of that name is left as it was.
// Returns 0 after writing the failure messages when it cannot be written.
int finish_invalid_list(bool run_succeeded);

// The reason phrases of the listing's last column.
extern const char* const invalid_reasons[];
extern const int invalid_reason_count;
