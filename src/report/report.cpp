/*
 * Passes the header and the sections of a report model to their printers, all writing through one
 * report writer, so the text follows the order of the calls.
 */
#include "report/report.h"

#include "report/header.h"
#include "report/sections.h"

void text_report::render_report_start(const report_model& report) {
  print_report_header(out_, report.kind, {input_name_, report.state_code, report.report_period});
}

void text_report::render_section(const report_model&, const section_model& section) {
  switch (section.kind) {
    case section_kind::county:
      print_county_section(out_, section);
      break;
    case section_kind::code:
    case section_kind::flag:
      print_code_section(out_, section);
      break;
    case section_kind::value:
      print_value_section(out_, section);
      break;
    case section_kind::date:
      print_date_section(out_, section);
      break;
    case section_kind::amount_bands:
      print_amount_section(out_, section);
      break;
    case section_kind::race_summary:
      print_race_summary(out_, section);
      break;
    // A section of this kind adds nothing to the text.
    case section_kind::none:
      break;
  }
}
