// What reading earlier runs' summaries and comparing them must do, for the
// fuzz target morvel-fuzz-summary (summary_fuzz.cpp) and the replay of its
// kept inputs (tests/e2e/fault_test.cpp): both judge an input by
// check_summary_input.
//
// An input is a summary's text, then optionally the separator "\n~~~~\n"
// and a second summary's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/changes.h"
#include "judge/compare.h"
#include "judge/exact_figure.h"
#include "judge/rules.h"
#include "judge/verdict.h"
#include "rules_model.h"
#include "run_model.h"

namespace summary_model {

inline constexpr std::string_view separator = "\n~~~~\n";

// No count of a summary read is past this.
inline constexpr long long largest_count = 1LL << 53;

// Empty when a summary read holds what the reader promises: counts from 0
// to 2^53 that add up in every section (its total its report's records, not
// reported and reported the total, the value rows the valid records), no
// report, section or row given twice; otherwise what is wrong.
inline std::string read_problem(const kept_summary& s) {
  std::vector<char> kinds;
  for (const report_model& r : s.reports) {
    if (r.kind != 'F' && r.kind != 'A') return "a report of kind " + std::string(1, r.kind);
    for (char k : kinds)
      if (k == r.kind) return "report " + std::string(1, r.kind) + " twice";
    kinds.push_back(r.kind);
    if (r.records < 0 || r.records > largest_count) return "records " + std::to_string(r.records);
    for (size_t i = 0; i < r.sections.size(); ++i) {
      const section_model& x = r.sections[i];
      const std::string name = "section " + x.label;
      for (size_t j = 0; j < i; ++j)
        if (r.sections[j].label == x.label && is_race_summary(r.sections[j]) == is_race_summary(x)) return name + " twice";
      if (x.total != r.records) return name + ": total not the records";
      if (x.not_reported < 0 || x.reported < 0 || x.invalid < 0 || x.not_reported + x.reported != x.total ||
          x.invalid > x.reported)
        return name + ": counts that do not add up";
      long long sum = 0;
      for (size_t k = 0; k < x.value_rows.size(); ++k) {
        const kept_row& row = x.value_rows[k];
        for (size_t j = 0; j < k; ++j)
          if (x.value_rows[j].kind == row.kind && x.value_rows[j].value == row.value) return name + ": a row twice";
        if (row.count < 0 || row.count > x.reported) return name + ": a row of " + std::to_string(row.count);
        sum += row.count;
      }
      if (!is_race_summary(x) && sum != x.reported - x.invalid) return name + ": rows that are not the valid records";
    }
  }
  return {};
}

inline exact_figure negated(exact_figure f) {
  f.negative = !f.negative && f.magnitude != 0;
  return f;
}

inline bool equal_figures(const exact_figure& a, const exact_figure& b) { return compare_figures(a, b) == 0; }

inline bool is_zero(const exact_figure& f) { return f.magnitude == 0; }

// Whether a figure lies from `low` to 100.
inline bool within(const exact_figure& f, int low) {
  exact_figure bound;
  bound.magnitude = 100;
  if (compare_figures(f, bound) > 0) return false;
  bound.magnitude = static_cast<wide_count>(low < 0 ? -low : low);
  bound.negative = low < 0;
  return compare_figures(f, bound) >= 0;
}

// Whether a share as every output shows it is "D.DD" or "-D.DD", never "-0.00".
inline bool well_formed_share(const std::string& text) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (text.size() < i + 4 || text[text.size() - 3] != '.') return false;
  for (size_t k = i; k < text.size(); ++k)
    if (k != text.size() - 3 && (text[k] < '0' || text[k] > '9')) return false;
  return text != "-0.00";
}

// Limits of a shift the comparison's sections are judged against.
inline const rule_limit shift_limits[] = {
    {0, 0, false, "0pp"},   {1, 4, false, "0.0001pp"},       {1, 0, false, "1pp"},    {55, 1, false, "5.5pp"},
    {50, 0, false, "50pp"}, {999999, 4, false, "99.9999pp"}, {100, 0, false, "100pp"}};

inline std::string share_problem(const share_change& c, bool in_both, const std::string& name) {
  if (c.has_change != in_both) return name + ": a change where there should be none, or none where there should";
  if (!within(c.share_then, 0) || !within(c.share_now, 0)) return name + ": a share outside 0..100";
  if (c.has_change && !within(c.change, -100)) return name + ": a change outside -100..100";
  for (const exact_figure* f : {&c.share_then, &c.share_now, &c.change})
    if (!well_formed_share(format_share(*f))) return name + ": share shown as " + format_share(*f);
  return {};
}

// Empty when every figure of a comparison is in range and every shift is
// judged against each limit as its exact figure compares with it.
inline std::string comparison_problem(const summary_comparison& c) {
  for (const report_change& r : c.reports) {
    if (r.has_records_change && !well_formed_share(format_share(r.records_change))) return "records change shown";
    for (const section_change& s : r.sections) {
      const std::string name = std::string(1, r.kind) + " section " + s.label;
      const bool both = s.where == presence::both;
      for (const share_change* f : {&s.valid, &s.not_reported, &s.invalid}) {
        std::string problem = share_problem(*f, both, name);
        if (!problem.empty()) return problem;
      }
      for (const row_change& row : s.rows) {
        std::string problem = share_problem(row.figures, both, name + " row " + row.value);
        if (!problem.empty()) return problem;
      }
      if (!s.has_shift) continue;
      if (!within(s.shift, 0)) return name + ": shift " + format_share(s.shift);
      for (const rule_limit& limit : shift_limits) {
        exact_figure bound;
        bound.magnitude = static_cast<wide_count>(limit.digits);
        for (int d = 0; d < limit.decimals; ++d) bound.denominator *= 10;
        if (shift_breaks_limit(s, limit) != (compare_figures(s.shift, bound) > 0))
          return name + ": shift " + format_share(s.shift) + " judged wrongly against " + limit.text;
      }
    }
  }
  return {};
}

// Empty when a summary compared with itself shows no change at all.
inline std::string self_comparison_problem(const kept_summary& s, const summary_comparison& c) {
  if (c.reports.size() != s.reports.size()) return "itself: another number of reports";
  for (size_t i = 0; i < c.reports.size(); ++i) {
    const report_change& r = c.reports[i];
    if (r.where != presence::both || r.sections.size() != s.reports[i].sections.size())
      return "itself: report " + std::string(1, r.kind) + " not in both";
    if (r.has_records_change != (s.reports[i].records > 0) || !is_zero(r.records_change))
      return "itself: a records change";
    for (size_t j = 0; j < r.sections.size(); ++j) {
      const section_change& x = r.sections[j];
      const section_model& kept = s.reports[i].sections[j];
      if (x.where != presence::both) return "itself: section " + x.label + " not in both";
      if (x.rows.size() != kept.value_rows.size()) return "itself: section " + x.label + " of other rows";
      for (const share_change* f : {&x.valid, &x.not_reported, &x.invalid})
        if (!is_zero(f->change) || f->count_then != f->count_now) return "itself: section " + x.label + " changed";
      for (const row_change& row : x.rows)
        if (row.figures.where != presence::both || !is_zero(row.figures.change))
          return "itself: a row of section " + x.label + " changed";
      if (x.has_shift != (!is_race_summary(kept) && kept.total > 0) || !is_zero(x.shift))
        return "itself: section " + x.label + " shifted";
    }
  }
  return {};
}

inline presence mirrored(presence p) {
  return p == presence::now_only ? presence::then_only : p == presence::then_only ? presence::now_only : p;
}

// Empty when a comparison of a with b is the one of b with a turned round.
inline std::string mirror_problem(const summary_comparison& ab, const summary_comparison& ba) {
  if (ab.reports.size() != ba.reports.size()) return "turned round: another number of reports";
  for (const report_change& r : ab.reports) {
    const report_change* o = find_report_change(ba, r.kind);
    if (!o || o->where != mirrored(r.where) || o->records_then != r.records_now || o->records_now != r.records_then)
      return "turned round: report " + std::string(1, r.kind);
    if (o->sections.size() != r.sections.size()) return "turned round: another number of sections";
    for (const section_change& s : r.sections) {
      const section_change* t = find_section_change(*o, s.label, s.race_summary);
      const std::string name = "turned round: section " + s.label;
      if (!t || t->where != mirrored(s.where) || t->rows.size() != s.rows.size()) return name;
      const share_change* mine[] = {&s.valid, &s.not_reported, &s.invalid};
      const share_change* theirs[] = {&t->valid, &t->not_reported, &t->invalid};
      for (int k = 0; k < 3; ++k)
        if (mine[k]->count_then != theirs[k]->count_now || mine[k]->count_now != theirs[k]->count_then ||
            !equal_figures(mine[k]->change, negated(theirs[k]->change)))
          return name + ": another change";
      if (s.has_shift != t->has_shift || !equal_figures(s.shift, t->shift)) return name + ": another shift";
    }
  }
  return {};
}

// Empty when the change table of a comparison is CSV of 11 fields a row,
// with a row for each report's records and for each section's valid, not
// reported and invalid shares, value rows and shift.
inline std::string changes_problem(const summary_comparison& c) {
  const std::string text = build_changes_text(c);
  std::vector<std::vector<std::string>> rows;
  if (!run_model::parse_csv(text, &rows) || rows.empty() || rows[0] != run_model::changes_header)
    return "the change table is not CSV with its header";
  size_t expected = 1;
  for (const report_change& r : c.reports) {
    expected += 1;
    for (const section_change& s : r.sections) expected += 4 + s.rows.size();
  }
  if (rows.size() != expected)
    return "the change table has " + std::to_string(rows.size()) + " rows where " + std::to_string(expected) +
           " were expected";
  for (const std::vector<std::string>& row : rows)
    if (row.size() != run_model::changes_header.size())
      return "a change table row of " + std::to_string(row.size()) + " fields";
  return {};
}

// The figures the rules judge, as a run whose summary is `now` gives them.
inline void keep_figures_of(const kept_summary& now, figures_keeper* figures) {
  for (const report_model& r : now.reports) {
    figures->render_report_start(r);
    for (const section_model& s : r.sections) figures->render_section(r, s);
  }
}

inline constexpr const char* change_rules =
    "report,element,measure,limit,level\n"
    "*,*,shift,5pp,warn\n"
    "*,*,shift,0.0001pp,fail\n"
    "Adoption,*,shift,99.9999pp,fail\n"
    "*,*,records change,10%,warn\n"
    "Foster Care,*,records change,min 0.5%,fail\n"
    "*,*,records,max 1000,warn\n"
    "*,*,not reported,50%,warn\n";

// Empty when change rules judged on a comparison of `then` with `now`
// give the verdict they should (see rules_model::verdict_problem).
inline std::string judged_problem(const kept_summary& now, const summary_comparison& c) {
  rule_set rules;
  std::string why;
  if (!parse_rules_text(change_rules, "change_rules.csv", true, &rules, &why)) return "change rules refused: " + why;
  figures_keeper figures;
  keep_figures_of(now, &figures);
  const verdict v = judge_rules(rules, figures, &c);
  return rules_model::verdict_problem(rules, figures, &c, v);
}

// Empty when reading each summary of the input, comparing each one read
// with itself and the two with each other both ways, the change tables and
// the change rules' verdicts did what they should; otherwise what is wrong.
inline std::string check_summary_input(std::string_view input) {
  const size_t sep = input.find(separator);
  const std::string_view texts[2] = {
      input.substr(0, sep), sep == std::string_view::npos ? std::string_view() : input.substr(sep + separator.size())};
  const int count = sep == std::string_view::npos ? 1 : 2;
  kept_summary read[2];
  bool accepted[2] = {false, false};
  for (int i = 0; i < count; ++i) {
    std::string why;
    accepted[i] = read_summary_text(texts[i], &read[i], &why);
    const std::string name = i == 0 ? "first summary: " : "second summary: ";
    if (!accepted[i]) {
      if (why.empty()) return name + "refused without a reason";
      continue;
    }
    std::string problem = read_problem(read[i]);
    if (problem.empty()) {
      const summary_comparison itself = compare_summaries(read[i], read[i]);
      problem = self_comparison_problem(read[i], itself);
      if (problem.empty()) problem = comparison_problem(itself);
      if (problem.empty()) problem = changes_problem(itself);
      if (problem.empty()) problem = judged_problem(read[i], itself);
    }
    if (!problem.empty()) return name + problem;
  }
  if (!accepted[0] || !accepted[1]) return {};
  const summary_comparison ab = compare_summaries(read[0], read[1]);
  const summary_comparison ba = compare_summaries(read[1], read[0]);
  std::string problem = comparison_problem(ab);
  if (problem.empty()) problem = comparison_problem(ba);
  if (problem.empty()) problem = mirror_problem(ab, ba);
  if (problem.empty()) problem = changes_problem(ab);
  if (problem.empty()) problem = judged_problem(read[1], ab);
  if (problem.empty()) problem = judged_problem(read[0], ba);
  return problem.empty() ? std::string() : "compared: " + problem;
}

}  // namespace summary_model
