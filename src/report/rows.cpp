#include "report/rows.h"

#include <algorithm>
#include <vector>

namespace {

const char* const row_names[] = {"value",   "band",  "summary", "not reported", "invalid",
                                 "reported", "total", "mean",    "median"};

// The run's outputs besides the report.
std::vector<row_sink*> attached;

}  // namespace

std::string_view table_row_name(table_row_kind kind) { return row_names[static_cast<int>(kind)]; }

void attach_row_sink(row_sink* sink) {
  if (std::find(attached.begin(), attached.end(), sink) == attached.end()) attached.push_back(sink);
}

void detach_row_sinks() { attached.clear(); }

void start_table_report(char report_kind, std::string_view state, std::string_view report_period) {
  for (row_sink* sink : attached) sink->start_report(report_kind, state, report_period);
}

void start_table_section(char report_kind, std::string_view label, std::string_view title, bool race_summary) {
  for (row_sink* sink : attached) sink->start_section(report_kind, label, title, race_summary);
}

void add_table_row(table_row_kind kind, std::string_view value, std::string_view label, long long frequency) {
  for (row_sink* sink : attached) sink->add_row(kind, value, label, frequency);
}

void add_table_number(table_row_kind kind, std::string_view value) {
  for (row_sink* sink : attached) sink->add_number(kind, value);
}
