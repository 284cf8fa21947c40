// The section printers of the text report: each writes one kind of section
// from its model, with the spacing that kind has always had.
#pragma once

#include "model/section_model.h"
#include "report/report_writer.h"

// A coded element, or one race flag position.
void print_code_section(report_writer& out, const section_model& section);
// Foster care element 3, by county.
void print_county_section(report_writer& out, const section_model& section);
// A value element: valid values one by one, with their mean and median.
void print_value_section(report_writer& out, const section_model& section);
// A date element: valid dates by year.
void print_date_section(report_writer& out, const section_model& section);
// An amount element in its bands, with the median.
void print_amount_section(report_writer& out, const section_model& section);
// The two-or-more-races summary of a race field's group.
void print_race_summary(report_writer& out, const section_model& section);
