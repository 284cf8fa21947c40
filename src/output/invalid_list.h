// The invalid-value listing: one CSV row for every value that a report
// counts among its element's invalid values, with the line that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/catalogue.h"
#include "output/output_file.h"
#include "reference/reference_files.h"
#include "tally/field.h"
#include "tally/invalid_fields.h"
#include "tally/invalid_reason.h"
#include "tally/store.h"

// A text that many rows hold, followed by 32 NULs so that a row is made by
// copying it 32 bytes at a time.
struct row_piece {
  std::string padded;
  size_t length = 0;
  void assign(std::string text) {
    length = text.size();
    padded = std::move(text);
    padded.append(32, '\0');
  }
  std::string_view text() const { return {padded.data(), length}; }
};

// The listing of a run. While `open`, the passes hand every record to
// list_invalid_values.
struct invalid_listing {
  bool open = false;
  std::string name;
  output_file file;
  std::string_view report_prefix;  // "Foster Care," or "Adoption,"
  // ",element,title," of the rows of each entry of the pass's catalogue
  // (empty for an entry that has no invalid values).
  std::vector<row_piece> middles;
  invalid_log_place logged;  // how far the store's logs have been listed
  row_piece reason_tails[invalid_reason_count];  // ",reason\n" of each reason
  // Rows are gathered here and handed to the file in large pieces: fewer
  // writes cost the system less. A row's pieces are copied 32 bytes at a
  // time: the last one may spill past pending_size, into the room after it.
  static constexpr size_t pending_size = 256 * 1024;
  std::unique_ptr<char[]> pending = std::make_unique<char[]>(pending_size + 64);
  size_t pending_length = 0;
  bool write_failed = false;
  // "Foster Care,<line>" of the last record with rows, and its line number
  // (-1 for none this pass).
  char row_start[64] = {};
  size_t row_start_length = 0;
  long long row_start_line = -1;
};

// Opens the listing under `name` (after the input file is open; the caller
// has checked that the name leads to no file the run reads or writes) and
// writes its header row. False when it cannot be opened.
bool open_invalid_list(invalid_listing& listing, const std::string& name);

// Readies the listing for a pass of the report kind whose tallies are in
// `store` (which then logs the invalid codes it meets): reads the titles of its
// elements. False when elements_race cannot be read (failed_reference_file
// names it).
bool start_invalid_list_pass(invalid_listing& listing, char report_kind, tally_store& store,
                             reference_data& references);

// Lists the invalid values of a record just walked into `store` (line
// `line_number` of the input file) of the pass under way. True when the
// record holds one.
bool list_logged_invalid_values(invalid_listing& listing, const tally_store& store, line_text record,
                                long long line_number);
inline bool list_invalid_values(invalid_listing& listing, const tally_store& store, line_text record,
                                long long line_number) {
  // Most records add nothing to the walk's logs: nothing to look at.
  if (!logged_since(store, listing.logged)) return false;
  return list_logged_invalid_values(listing, store, record, line_number);
}

// Hands every row to the file before the run's outputs are put in place.
// False when that fails (the listing is then dropped); true when no listing
// is open.
bool ready_invalid_list(invalid_listing& listing);

// The listing's file, written to its end, for the run to put in place with
// its other outputs; null when no listing is open.
output_file* find_invalid_list_file(invalid_listing& listing);

// Ends the listing: a file that was not put in place is dropped, and a file
// of its name is left as it was.
void close_invalid_list(invalid_listing& listing);
