// The element catalogue: which elements each report counts, how, and in
// which order its sections are written. One table per report drives both
// the per-record walk and the report driver.
#pragma once

#include <span>

enum class tally_kind { code, position, value, date, race_combinations, race_summary };
enum class section_kind { code, flag, county, value, amount_bands, date, none, race_summary };

struct catalogue_entry {
  int order;            // place in the report's walk
  int number;           // element number, or position number (element x 10 + position)
  tally_kind kind;
  int first_code;       // code and position entries: the allowed codes
  int last_code;
  section_kind section;
  int shared_with;      // number of the other report's entry using the same tally, 0 none
  int tally_slot;       // index of the entry's tally in the tally store, -1 none
  int field_start;      // offset of the field (of the single flag, for a position)
  int field_width;
};

// The catalogue of a report kind ('F', any other character adoption), in
// walk order, ranges expanded to one entry per number.
std::span<const catalogue_entry> find_catalogue(char report_kind);

// The per-record walk of a section: start_record_walk once the tallies are
// created, walk_record for every record, finish_record_walk when the
// section ends, which brings into the tallies what the walk counted for
// the section as a whole.
void start_record_walk(char report_kind);
// Counts the current record into every tally of the report kind.
void walk_record(char report_kind);
void finish_record_walk(char report_kind);

// Write the header and every section of the report to report_file.
// Return 0 when a reference file could not be read (the run must end).
int write_foster_care_report();
int write_adoption_report();
int write_report(char report_kind);
