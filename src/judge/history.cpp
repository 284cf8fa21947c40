#include "judge/history.h"

#include <algorithm>
#include <map>

#include "text/console_text.h"

namespace {

// The period of a summary's report of this kind; empty when it has none
// or the report holds no records.
std::string find_report_period(const kept_summary& summary, char report_kind) {
  for (const report_model& r : summary.reports)
    if (r.kind == report_kind) return r.report_period;
  return {};
}

const report_model* find_report(const kept_summary& summary, char report_kind) {
  for (const report_model& r : summary.reports)
    if (r.kind == report_kind) return &r;
  return nullptr;
}

trend_point make_point(const section_model& s) {
  trend_point p;
  p.present = true;
  p.total = s.total;
  p.not_reported = s.not_reported;
  p.invalid = s.invalid;
  p.not_reported_share = make_percent(s.not_reported, s.total);
  p.invalid_share = make_percent(s.invalid, s.total);
  return p;
}

// The section of this label in a report's trend, added at the end with no
// points when it is not there yet; `index` finds each label's place, so
// that a summary of many sections costs no search through them all.
section_trend& find_or_add_section(report_trend& trend, std::map<std::string, size_t>& index, const section_model& s,
                                   size_t periods) {
  auto [at, added] = index.emplace(s.label, trend.sections.size());
  if (!added) return trend.sections[at->second];
  section_trend made;
  made.label = s.label;
  made.title = s.title;
  made.points.resize(periods);
  trend.sections.push_back(std::move(made));
  return trend.sections.back();
}

// The rises of a section whose last point is present, from its first.
void find_rises(section_trend& s) {
  if (s.points.size() < 2 || !s.points.back().present) return;
  for (size_t i = 0; i + 1 < s.points.size(); ++i) {
    const trend_point& first = s.points[i];
    if (!first.present) continue;
    const trend_point& last = s.points.back();
    s.has_rise = true;
    s.invalid_rise = make_share_change(first.invalid, first.total, last.invalid, last.total);
    s.not_reported_rise = make_share_change(first.not_reported, first.total, last.not_reported, last.total);
    return;
  }
}

// A report's trend over the periods (the run's own last); false when no
// period has the report.
bool make_report_trend(char kind, const std::vector<const kept_summary*>& periods, report_trend* out) {
  report_trend& t = *out;
  t.kind = kind;
  bool any = false;
  // Sections are added in the last period's order first, then from the
  // earliest period on, so that one gone since comes after.
  std::vector<size_t> order;
  order.push_back(periods.size() - 1);
  for (size_t i = 0; i + 1 < periods.size(); ++i) order.push_back(i);
  for (const kept_summary* p : periods) {
    const report_model* r = find_report(*p, kind);
    t.periods.push_back(r ? r->report_period : std::string());
    t.present.push_back(r != nullptr);
    t.records.push_back(r ? r->records : 0);
    any = any || r;
  }
  std::map<std::string, size_t> index;
  for (size_t i : order) {
    const report_model* r = find_report(*periods[i], kind);
    if (!r) continue;
    for (const section_model& s : r->sections) {
      if (is_race_summary(s)) continue;
      find_or_add_section(t, index, s, periods.size()).points[i] = make_point(s);
    }
  }
  for (section_trend& s : t.sections) find_rises(s);
  return any;
}

}  // namespace

std::string find_summary_period(const kept_summary& summary) {
  std::string period = find_report_period(summary, 'F');
  return period.empty() ? find_report_period(summary, 'A') : period;
}

std::vector<previous_summary> order_history(std::vector<previous_summary> given,
                                            std::vector<left_out_summary>* left_out) {
  std::vector<previous_summary> kept;
  for (size_t i = 0; i < given.size(); ++i) {
    const std::string period = find_summary_period(given[i].contents);
    size_t later = i + 1;
    while (later < given.size() && find_summary_period(given[later].contents) != period) ++later;
    if (later < given.size()) {
      // The last one given of this period is the one kept.
      size_t last = later;
      for (size_t j = later; j < given.size(); ++j)
        if (find_summary_period(given[j].contents) == period) last = j;
      left_out->push_back({given[i].name, given[last].name, period});
      continue;
    }
    kept.push_back(std::move(given[i]));
  }
  std::stable_sort(kept.begin(), kept.end(), [](const previous_summary& a, const previous_summary& b) {
    return find_summary_period(a.contents) < find_summary_period(b.contents);
  });
  return kept;
}

bool check_history_period(const kept_summary& then, char report_kind, std::string_view period_now, std::string* why) {
  std::string period = find_report_period(then, report_kind);
  if (period.empty()) period = find_summary_period(then);
  if (period.empty()) {
    *why = "no report period";
    return false;
  }
  if (period_now.empty() || period < period_now) return true;
  *why = "report period " + escape_control_characters(period) + ", not earlier than " +
         escape_control_characters(period_now) + " as this input's";
  return false;
}

history_trend make_history_trend(const std::vector<previous_summary>& history, const kept_summary& now) {
  std::vector<const kept_summary*> periods;
  for (const previous_summary& p : history) periods.push_back(&p.contents);
  periods.push_back(&now);
  history_trend trend;
  for (char kind : {'F', 'A'}) {
    report_trend t;
    if (make_report_trend(kind, periods, &t)) trend.reports.push_back(std::move(t));
  }
  return trend;
}

const section_trend* find_section_trend(const history_trend& trend, char report_kind, std::string_view label) {
  for (const report_trend& r : trend.reports) {
    if (r.kind != report_kind) continue;
    for (const section_trend& s : r.sections)
      if (s.label == label) return &s;
  }
  return nullptr;
}
