/*
 * Passes report rows to the attached outputs and gathers section counts from them. Each call
 * reaches the sinks one after another, in the order attached, before it returns. Texts travel as
 * views, some into the writer's shared text that the next lookup replaces, so a sink that keeps
 * one must copy it.
 */
#include "report/rows.h"

#include <algorithm>

namespace {
// Indexed by the enum's value, so the order must match table_row_kind.
const char* const row_names[] = {"value",   "band",  "summary", "not reported", "invalid",
                                 "reported", "total", "mean",    "median"};
}  // namespace

std::string_view table_row_name(table_row_kind kind) { return row_names[static_cast<int>(kind)]; }

// Not reported and invalid rows add up (3 and 4 give 7), while a reported or total row already
// holds the section's figure and replaces the old one.
void add_to_counts(section_counts& counts, table_row_kind kind, long long frequency) {
  switch (kind) {
    case table_row_kind::not_reported:
      counts.not_reported += frequency;
      break;
    case table_row_kind::invalid:
      counts.invalid += frequency;
      break;
    case table_row_kind::reported:
      counts.reported = frequency;
      break;
    case table_row_kind::total:
      counts.total = frequency;
      break;
    default:
      break;
  }
}

// The stream does not own its sinks; they must outlive its use. A sink listed twice would receive
// every row twice.
void attach_row_sink(row_stream& rows, row_sink* sink) {
  if (std::find(rows.sinks.begin(), rows.sinks.end(), sink) == rows.sinks.end()) rows.sinks.push_back(sink);
}

void start_table_report(row_stream& rows, char report_kind, std::string_view state, std::string_view report_period) {
  for (row_sink* sink : rows.sinks) sink->start_report(report_kind, state, report_period);
}

void start_table_entry(row_stream& rows, char report_kind, const catalogue_entry& entry) {
  for (row_sink* sink : rows.sinks) sink->start_entry(report_kind, entry);
}

void start_table_section(row_stream& rows, char report_kind, std::string_view label, std::string_view title,
                         bool race_summary) {
  for (row_sink* sink : rows.sinks) sink->start_section(report_kind, label, title, race_summary);
}

void add_table_row(row_stream& rows, table_row_kind kind, std::string_view value, std::string_view label,
                   long long frequency) {
  for (row_sink* sink : rows.sinks) sink->add_row(kind, value, label, frequency);
}

void add_table_number(row_stream& rows, table_row_kind kind, std::string_view value) {
  for (row_sink* sink : rows.sinks) sink->add_number(kind, value);
}
