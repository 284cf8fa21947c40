// The history: the earlier summaries of the same state (--history), ordered
// by report period with the run's own figures as the last period, and the
// figures of each report and section over those periods (record counts,
// the shares of invalid and blank values, their rise since the first
// period), for the trend table, the overview page and the rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "judge/compare.h"
#include "judge/exact_figure.h"

// The period a summary is ordered by: its foster care report's period, or
// its adoption report's when it has no foster care records; empty when
// neither report has records.
std::string find_summary_period(const kept_summary& summary);

// An earlier summary left out because another of the same period was
// given after it on the command line.
struct left_out_summary {
  std::string name;
  std::string kept_name;
  std::string period;
};

// Orders the summaries (in the order given) by their period, earliest
// first; of two with the same period the one given later is kept and the
// other goes to *left_out.
std::vector<previous_summary> order_history(std::vector<previous_summary> given,
                                            std::vector<left_out_summary>* left_out);

// Whether an earlier summary may stand before a run whose first report
// (of kind `report_kind`) has the period `period_now`: its report of that
// kind (or, without one, its own period) must be earlier. False with why in
// *why. A summary without any period is refused; a run without a period
// (its first section has no records) takes any.
bool check_history_period(const kept_summary& then, char report_kind, std::string_view period_now, std::string* why);

// One section of one period.
struct trend_point {
  bool present = false;  // the period's report has the section
  long long total = 0;
  long long not_reported = 0;
  long long invalid = 0;
  exact_figure not_reported_share;  // percent of the section's records
  exact_figure invalid_share;
};

struct section_trend {
  std::string label;
  std::string title;
  std::vector<trend_point> points;  // one per period of its report
  // The share in the last period less the share in the earliest period
  // that has the section, in percentage points: only when the last period
  // and an earlier one have it.
  bool has_rise = false;
  exact_figure invalid_rise;
  exact_figure not_reported_rise;
};

struct report_trend {
  char kind = 'F';
  std::vector<std::string> periods;  // each period's own report period, earliest first
  std::vector<bool> present;         // the period's summary (or run) has the report
  std::vector<long long> records;
  std::vector<section_trend> sections;  // the last period's order, then those gone since
};

struct history_trend {
  std::vector<report_trend> reports;  // foster care, then adoption; those no period has left out
};

// The trend over the earlier summaries (ordered) and the run's own
// summary, the last period. Race summaries are left out: their rows are
// not values of one field.
history_trend make_history_trend(const std::vector<previous_summary>& history, const kept_summary& now);

// The section of a report's trend; null when there is none.
const section_trend* find_section_trend(const history_trend& trend, char report_kind, std::string_view label);
