/*
 * Writes the opening block of a report and the title and column heads of its elements.
 * print_report_header turns the state code into a name through show_state, which searches
 * state_names; print_element_heading builds on print_element_title. Text is appended to the
 * writer's buffer, and the run's date must already be in the writer when the header is printed.
 */
#include "report/header.h"

#include "report/report_writer.h"
#include "tally/field.h"

// The codes have gaps (3, 7, 14, 43, 52) and end with 72, so a code cannot serve as an index and
// find_state_name compares row by row.
const state_name state_names[52] = {
    {1, "Alabama"},         {2, "Alaska"},        {4, "Arizona"},        {5, "Arkansas"},
    {6, "California"},      {8, "Colorado"},      {9, "Connecticut"},    {10, "Delaware"},
    {11, "Dist. of Columbia"}, {12, "Florida"},   {13, "Georgia"},       {15, "Hawaii"},
    {16, "Idaho"},          {17, "Illinois"},     {18, "Indiana"},       {19, "Iowa"},
    {20, "Kansas"},         {21, "Kentucky"},     {22, "Louisiana"},     {23, "Maine"},
    {24, "Maryland"},       {25, "Massachusetts"}, {26, "Michigan"},     {27, "Minnesota"},
    {28, "Mississippi"},    {29, "Missouri"},     {30, "Montana"},       {31, "Nebraska"},
    {32, "Nevada"},         {33, "New Hampshire"}, {34, "New Jersey"},   {35, "New Mexico"},
    {36, "New York"},       {37, "North Carolina"}, {38, "North Dakota"}, {39, "Ohio"},
    {40, "Oklahoma"},       {41, "Oregon"},       {42, "Pennsylvania"},  {44, "Rhode Island"},
    {45, "South Carolina"}, {46, "South Dakota"}, {47, "Tennessee"},     {48, "Texas"},
    {49, "Utah"},           {50, "Vermont"},      {51, "Virginia"},      {53, "Washington"},
    {54, "West Virginia"},  {55, "Wisconsin"},    {56, "Wyoming"},       {72, "Puerto Rico"},
};

const char* find_state_name(int code) {
  for (const state_name& row : state_names)
    if (row.code == code) return row.name;
  return nullptr;
}

// The returned view points at the table's text or at the caller's, so the storage behind
// state_code must outlive it.
std::string_view show_state(std::string_view state_code) {
  long long code = text_value(state_code);
  // The range is checked before narrowing to int; otherwise 4294967297 would wrap to 1 on a 32-bit
  // int and show Alabama.
  const char* name = code >= 0 && code <= 1000 ? find_state_name(static_cast<int>(code)) : nullptr;
  // A code the table does not hold shows as the record held it.
  return name ? std::string_view(name) : state_code;
}

void print_report_header(report_writer& out, char report_kind, const report_facts& facts) {
  put_text(out, "Date: ");
  put_text(out, out.run_timestamp);
  put_text(out, "\nFile: ");
  put_text(out, facts.input_name);
  put_text(out, "\n\nState: ");
  std::string_view state = show_state(facts.state_code);
  put_text(out, state);
  put_text(out, "\n\n\n\n");
  put_blanks(out, 18);
  put_text(out, "MORVEL ");
  put_text(out, report_title(report_kind));
  put_text(out, "\n\n");
  put_blanks(out, 11);
  put_text(out, "Report Period Ending Date: ");
  put_text(out, facts.report_period);
  put_text(out, "\n\n\n");
  put_blanks(out, 18);
  put_text(out, "FREQUENCIES REPORT\n\n\n");
}

void print_element_title(report_writer& out, const section_model& section) {
  put_text(out, "\n\n");
  put_text(out, report_title(section.report_kind));
  put_text(out, " Element #");
  put_text(out, section.label);
  put_text(out, ": ");
  // No line end follows the title; the caller adds it.
  put_text(out, section.title);
}

void print_element_heading(report_writer& out, const section_model& section, int label_width) {
  print_element_title(out, section);
  put_text(out, "\n\n");
  put_text(out, "       Value          ");
  // The fixed heads fit a label column of 13: a width of 20 adds 7 blanks, a smaller one adds
  // none.
  if (label_width > 13) put_blanks(out, label_width - 13);
  put_text(out, "Frequency  Percentage  Cumulative Pct\n\n");
}

