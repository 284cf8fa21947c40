// The reference files: element titles from `elements_race`, county names
// from `county_names`, both read from one folder, the working folder unless
// the run chose another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct county_entry {
  long long county_code = 0;
  std::string county_name;
};
constexpr int county_table_size = 255;

// What a run has read of its reference files: the county names of the
// state, loaded on the first title of the run, and the file that could not
// be read, after a load returned 0; and where the files are, which the run
// sets before the first load.
struct reference_data {
  county_entry county_table[county_table_size];
  int county_count = 0;
  bool county_table_loaded = false;
  std::string county_state_code;  // whose counties the table takes
  const char* failed_file = nullptr;
  std::string folder;                   // "" for the working folder
  std::vector<std::string> looked_in;   // the folders the run looked in; none: not said
};

extern const char elements_file_name[];  // "elements_race"
extern const char counties_file_name[];  // "county_names"

// The state code whose counties the county table takes (codes of that
// state's thousand): the state code of the section's first record.
void set_county_state(reference_data& references, std::string_view state_code);

// The name a reference file is opened by: `file_name` in the run's folder.
std::string reference_file_path(const reference_data& references, const char* file_name);

// What a user needs after a missing reference file's message: which file
// holds what and where the run looked. Empty when no folders were given.
std::string missing_reference_hint(const reference_data& references, const char* file_name);

// Reads the title of an element into *title; loads the county table on the
// first call of the run. False when a reference file cannot be opened or
// read (failed_reference_file names it); the run must then end with status
// -1.
bool load_element_title(reference_data& references, char report_kind, int element_number, std::string* title);

// Reads the titles of the given element (or position) numbers of a report
// kind from elements_race in one reading, each as load_element_title would
// read it. False as load_element_title does when the file cannot be
// opened or read. Does not touch the county table.
bool read_element_titles(reference_data& references, char report_kind, const std::vector<int>& numbers,
                         std::vector<std::string>* titles);

// The name of the reference file that a load or read above could not open
// or read, after it returned 0.
const char* failed_reference_file(const reference_data& references);

// The title built for one position of a race field (numbers above 66).
std::string build_race_position_title(int position_number);

