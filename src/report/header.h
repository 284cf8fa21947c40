// The report header and the element headings.
#pragma once

#include <string>
#include <string_view>

#include "format/report_kind.h"
#include "model/section_model.h"
#include "report/report_writer.h"

struct state_name {
  int code;
  const char* name;
};
extern const state_name state_names[52];

// The name of a state code, or null when the table has none.
const char* find_state_name(int code);
// The state as a report header shows it: the name of its code, or the
// code as the record holds it.
std::string_view show_state(std::string_view state_code);

// What a report's header shows besides the run's date: the input file's
// name as given, and the state code and report period of the section's
// first record.
struct report_facts {
  std::string_view input_name;
  std::string_view state_code;
  std::string_view report_period;
};

void print_report_header(report_writer& out, char report_kind, const report_facts& facts);
// An element's title line, after two line ends: "Foster Care Element #07: "
// and its title.
void print_element_title(report_writer& out, const section_model& section);
// An element's heading: its title line, and the column heads with the
// label column `label_width` wide (13 at least).
void print_element_heading(report_writer& out, const section_model& section, int label_width);
