/*
 * Works out what changed between two runs' summaries, from the top down: reports are paired by
 * kind, their sections by label, the value rows by kind and value, and each pair of counts becomes
 * two exact shares and a change. In a pair of reports or sections, a null pointer means that run
 * lacks the item; one of the two is always there. The results hold their own texts and figures,
 * while the find functions return pointers into the comparison they search, good only while it
 * lives unchanged.
 */
#include "judge/compare.h"

#include <map>
#include <tuple>

#include "text/console_text.h"
#include "text/utf8.h"
#include "format/report_kind.h"

namespace {

// Whether there is a change depends on the section, not the row: a row new in a section both runs
// have went from 0 of 50 to 5 of 100, a change of 5.00 points. A side that lacks the row counts 0,
// whatever count is passed.
share_change compare_shares(presence where, long long count_then, long long total_then, long long count_now,
                            long long total_now, bool both_sections) {
  share_change c;
  c.where = where;
  c.count_then = where == presence::now_only ? 0 : count_then;
  c.count_now = where == presence::then_only ? 0 : count_now;
  c.share_then = make_percent(c.count_then, total_then);
  c.share_now = make_percent(c.count_now, total_now);
  c.has_change = both_sections;
  if (both_sections) c.change = make_share_change(c.count_then, total_then, c.count_now, total_now);
  return c;
}

// A value row's identity within its section: its kind and value, never
// its label.
using row_key = std::pair<table_row_kind, std::string>;

section_change compare_sections(const section_model* then, const section_model* now) {
  section_change c;
  const section_model& shown = now ? *now : *then;
  c.label = shown.label;
  c.title = shown.title;
  c.race_summary = is_race_summary(shown);
  c.where = then && now ? presence::both : now ? presence::now_only : presence::then_only;
  const bool both = c.where == presence::both;
  // Stands in for a missing section, so the code below reads both sides without testing for null.
  const section_model empty;
  const section_model& t = then ? *then : empty;
  const section_model& n = now ? *now : empty;
  auto figures = [&](long long count_then, long long count_now) {
    return compare_shares(c.where, count_then, t.total, count_now, n.total, both);
  };
  // The reported count includes the invalid values: 90 reported with 5 invalid gives 85 valid.
  c.valid = figures(t.reported - t.invalid, n.reported - n.invalid);
  c.not_reported = figures(t.not_reported, n.not_reported);
  c.invalid = figures(t.invalid, n.invalid);

  // Points into the earlier section's rows, which stay put during the comparison; emplace keeps
  // the first row of a repeated key.
  std::map<row_key, const kept_row*> rows_then;
  for (const kept_row& r : t.value_rows) rows_then.emplace(row_key(r.kind, r.value), &r);
  std::map<row_key, bool> seen_now;
  for (const kept_row& r : n.value_rows) {
    auto it = rows_then.find(row_key(r.kind, r.value));
    presence where = it != rows_then.end() ? presence::both : presence::now_only;
    seen_now[row_key(r.kind, r.value)] = true;
    long long count_then = it != rows_then.end() ? it->second->count : 0;
    c.rows.push_back({r.kind, r.value, r.label, compare_shares(where, count_then, t.total, r.count, n.total, both)});
  }
  // Rows gone since come last, with the earlier label; 20 of 200 then gives a change of -10.00.
  for (const kept_row& r : t.value_rows)
    if (!seen_now.count(row_key(r.kind, r.value)))
      c.rows.push_back({r.kind, r.value, r.label, compare_shares(presence::then_only, r.count, t.total, 0, n.total, both)});

  // Needs the complete row list, vanished rows included. The valid figure stays out, as the value
  // rows already split it up. Rows of 60 and 40 in 100, now 100 and 100 in 200, differ by 2000
  // each; 4000 x 50 / 20000 is a shift of 10.00.
  if (both && !c.race_summary && t.total > 0 && n.total > 0) {
    shift_sum sum{t.total, n.total, 0};
    add_to_shift(sum, c.not_reported.count_then, c.not_reported.count_now);
    add_to_shift(sum, c.invalid.count_then, c.invalid.count_now);
    for (const row_change& r : c.rows) add_to_shift(sum, r.figures.count_then, r.figures.count_now);
    c.has_shift = true;
    c.shift = find_shift(sum);
  }
  return c;
}

// Pairs the items of two runs' lists that `same` matches: each of this
// run's in its order with its match then (or none), then each of then's
// that has no match now (with none). `take` gets each pair.
template <class Item, class Same, class Take>
void pair_items(const std::vector<Item>& then, const std::vector<Item>& now, Same same, Take take) {
  for (const Item& n : now) {
    // The first match wins and is not used up, so two equal items of this run would both get it.
    const Item* match = nullptr;
    for (const Item& t : then)
      if (!match && same(t, n)) match = &t;
    take(match, &n);
  }
  for (const Item& t : then) {
    bool found = false;
    for (const Item& n : now) found = found || same(t, n);
    if (!found) take(&t, nullptr);
  }
}

// The label alone is not enough: a race summary must not pair with an ordinary section of the same
// label.
bool same_section(const section_model& a, const section_model& b) {
  return a.label == b.label && is_race_summary(a) == is_race_summary(b);
}

report_change compare_reports(const report_model* then, const report_model* now) {
  report_change c;
  c.kind = now ? now->kind : then->kind;
  c.where = then && now ? presence::both : now ? presence::now_only : presence::then_only;
  if (then) {
    c.report_period_then = then->report_period;
    c.records_then = then->records;
  }
  if (now) {
    c.report_period_now = now->report_period;
    c.records_now = now->records;
  }
  // With no records then there is no base for a percentage. From 200 records to 230 gives 15.00,
  // to 150 gives -25.00.
  if (then && now && then->records > 0) {
    c.has_records_change = true;
    // now / then x 100 less 100: the change in percent of the records then.
    c.records_change = make_share_change(then->records, then->records, now->records, then->records);
  }
  const std::vector<section_model> none;
  const std::vector<section_model>& sections_then = then ? then->sections : none;
  const std::vector<section_model>& sections_now = now ? now->sections : none;
  pair_items(sections_then, sections_now, same_section, [&c](const section_model* t, const section_model* n) {
    c.sections.push_back(compare_sections(t, n));
  });
  return c;
}

}  // namespace

bool check_previous_state(const kept_summary& then, std::string_view state, std::string* why) {
  if (state.empty()) return true;
  // The summary's texts are UTF-8, so the state is converted before it is compared.
  std::string now = make_utf8(state);
  // The first report with a state settles the answer; later ones are not looked at.
  for (const report_model& r : then.reports) {
    if (r.state.empty()) continue;
    if (r.state == now) return true;
    *why = "state " + escape_control_characters(r.state) + ", not " + escape_control_characters(now) +
           " as this input's";
    return false;
  }
  return true;
}

summary_comparison compare_summaries(const kept_summary& then, const kept_summary& now) {
  summary_comparison c;
  c.previous_run_date = then.run_date;
  c.previous_input_name = then.input_name;
  c.previous_sha256 = then.input_sha256;
  pair_items(
      then.reports, now.reports, [](const report_model& a, const report_model& b) { return a.kind == b.kind; },
      [&c](const report_model* t, const report_model* n) { c.reports.push_back(compare_reports(t, n)); });
  return c;
}

const section_change* find_section_change(const report_change& report, std::string_view label, bool race_summary) {
  for (const section_change& s : report.sections)
    if (s.label == label && s.race_summary == race_summary) return &s;
  return nullptr;
}

const report_change* find_report_change(const summary_comparison& comparison, char report_kind) {
  for (const report_change& r : comparison.reports)
    if (r.kind == report_kind) return &r;
  return nullptr;
}

// 1 of 800 is 0.125 percent and shows as 0.13.
std::string format_share(const exact_figure& figure) { return format_figure(figure, 2); }
