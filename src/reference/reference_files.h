// The reference files of the working folder: element titles from
// `elements_race`, county names from `county_names`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

extern char current_report_kind;
extern int current_element_number;
// The report writer's one shared text: the current element's title, or the
// label looked up last.
extern std::string current_text;

struct county_entry {
  long long county_code = 0;
  std::string county_name;
};
constexpr int county_table_size = 255;
extern county_entry county_table[county_table_size];
extern int county_count;
extern bool county_table_loaded;

extern const char elements_file_name[];  // "elements_race"
extern const char counties_file_name[];  // "county_names"

// The state code whose counties the county table takes (codes of that
// state's thousand): the state code of the section's first record.
void set_county_state(std::string_view state_code);

// Makes the element current and puts its title into current_text; loads the
// county table on the first call of the run. Returns 0 when a reference file
// cannot be opened or read (failed_reference_file names it); the run must
// then end with status -1.
int load_element_title(char report_kind, int element_number);

// Reads the titles of the given element (or position) numbers of a report
// kind from elements_race in one reading, each as load_element_title would
// make it current. Returns 0 as load_element_title does when the file cannot
// be opened or read. Does not touch the county table.
int read_element_titles(char report_kind, const std::vector<int>& numbers, std::vector<std::string>* titles);

// The name of the reference file that a load or read above could not open
// or read, after it returned 0.
const char* failed_reference_file();

// The title built for one position of a race field (numbers above 66).
std::string build_race_position_title(int position_number);

void reset_reference_state();
