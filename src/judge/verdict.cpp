#include "judge/verdict.h"

#include <utility>

#include "text/console_text.h"
#include "format/report_kind.h"

namespace {

constexpr rule_level levels[] = {rule_level::fail, rule_level::warn};

// How closely a rule names what it judges: (report, element) over
// (*, element) over (report, *) over (*, *).
int specificity(const rule& r) { return (r.element.empty() ? 0 : 2) + (r.report == '*' ? 0 : 1); }

// The most specific rule of a level for a measure of a report's section
// (matched by its label; empty for the report's own measures). Null when
// none applies.
const rule* find_rule(const rule_set& rules, int report, const std::string& label, rule_measure measure,
                      rule_level level) {
  const rule* best = nullptr;
  for (const rule& r : rules.rules) {
    if (r.measure != measure || r.level != level) continue;
    if (r.report != '*' && r.report != report_kinds[report]) continue;
    if (!r.element.empty() && r.element != label) continue;
    if (!best || specificity(r) > specificity(*best)) best = &r;
  }
  return best;
}

// A rule's limit, digits / 10^decimals, as an exact figure.
exact_figure make_limit_figure(const rule_limit& limit) {
  exact_figure f;
  f.magnitude = static_cast<wide_count>(limit.digits < 0 ? 0 : limit.digits);
  for (int i = 0; i < limit.decimals; ++i) f.denominator *= 10;
  return f;
}

// Whether a measured figure breaks its rule's limit, exactly: a share
// count / total as its exact percentage.
bool breaks_limit(const rule& r, long long count, long long total) {
  const rule_limit& limit = r.limit;
  if (is_share_measure(r.measure) || r.measure == rule_measure::records_change) {
    // A share of no records breaks no limit.
    if (total <= 0) return false;
    const int order = compare_figures(make_percent(count, total), make_limit_figure(limit));
    return limit.at_least ? order < 0 : order > 0;
  }
  return limit.at_least ? count < limit.digits : count > limit.digits;
}

void add_check(verdict& v, const rule_check& check) {
  if (!check.broken)
    ++v.held;
  else if (check.judged->level == rule_level::fail)
    ++v.failed;
  else
    ++v.warnings;
  v.checks.push_back(check);
}

// A check of a count or share, judged by breaks_limit.
rule_check check_figure(const rule* r, int report, const section_model* section, long long count, long long total) {
  rule_check check;
  check.judged = r;
  check.report = report;
  check.section = section;
  check.count = count;
  check.total = total;
  check.broken = breaks_limit(*r, count, total);
  return check;
}

// A section's figure for a measure: its count and, for a share, its whole.
void measure_section(const section_model& s, rule_measure measure, long long* count, long long* total) {
  *total = s.total;
  switch (measure) {
    case rule_measure::invalid:
    case rule_measure::invalid_count:
      *count = s.invalid;
      break;
    case rule_measure::not_reported:
      *count = s.not_reported;
      break;
    case rule_measure::unnamed_counties:
      *count = s.unnamed_counties;
      break;
    default:
      *count = 0;
      break;
  }
  if (!is_share_measure(measure)) *total = 0;
}

// An invalid rise, judged where the section has one: since the first
// period of the history that has it.
void add_rise_check(verdict& v, const rule* found, int report, const section_model& s, const history_trend* trend) {
  const section_trend* t = trend ? find_section_trend(*trend, report_kinds[report], s.label) : nullptr;
  if (!t || !t->has_rise) return;
  rule_check check = check_figure(found, report, &s, 0, 0);
  check.shift = t->invalid_rise;
  check.broken = compare_figures(t->invalid_rise, make_limit_figure(found->limit)) > 0;
  add_check(v, check);
}

}  // namespace

bool shift_breaks_limit(const section_change& change, const rule_limit& limit) {
  return compare_figures(change.shift, make_limit_figure(limit)) > 0;
}

verdict judge_rules(const rule_set& rules, const figures_keeper& figures, const summary_comparison* comparison,
                    const history_trend* trend) {
  verdict v;
  v.rules = &rules;
  for (int report = 0; report < 2; ++report) {
    const report_model& r = figures.find_report(report_kinds[report]);
    const report_change* compared = comparison ? find_report_change(*comparison, report_kinds[report]) : nullptr;
    for (rule_level level : levels) {
      const rule* found = find_rule(rules, report, "", rule_measure::records, level);
      // A missing section has no records: only a minimum is judged on it.
      if (found && (r.written || found->limit.at_least)) {
        rule_check check = check_figure(found, report, nullptr, r.written ? r.records : 0, 0);
        check.report_missing = !r.written;
        add_check(v, check);
      }
    }
    for (rule_level level : levels) {
      const rule* found = find_rule(rules, report, "", rule_measure::records_change, level);
      if (found && r.written && compared && compared->has_records_change) {
        const long long change = compared->records_now - compared->records_then;
        add_check(v, check_figure(found, report, nullptr, change < 0 ? -change : change, compared->records_then));
      }
    }
    if (!r.written) continue;
    for (const section_model& s : r.sections) {
      const std::string label = match_label(s.label);
      const bool race_summary = s.kind == section_kind::race_summary;
      const section_change* changed = compared ? find_section_change(*compared, s.label, race_summary) : nullptr;
      for (int m = 0; m < rule_measure_count; ++m) {
        const rule_measure measure = static_cast<rule_measure>(m);
        if (is_report_measure(measure) || !measure_applies_to(measure, s.kind)) continue;
        for (rule_level level : levels) {
          const rule* found = find_rule(rules, report, label, measure, level);
          if (!found) continue;
          if (measure == rule_measure::shift) {
            // A section new in this run, or without records in either, has no shift.
            if (!changed || !changed->has_shift) continue;
            rule_check check = check_figure(found, report, &s, 0, 0);
            check.shift = changed->shift;
            check.broken = shift_breaks_limit(*changed, found->limit);
            add_check(v, check);
            continue;
          }
          if (measure == rule_measure::invalid_rise) {
            add_rise_check(v, found, report, s, trend);
            continue;
          }
          long long count = 0, total = 0;
          measure_section(s, measure, &count, &total);
          add_check(v, check_figure(found, report, &s, count, total));
        }
      }
    }
  }
  return v;
}

const char* verdict_word(const verdict& v) {
  if (v.failed > 0) return "FAIL";
  if (v.warnings > 0) return "WARN";
  return "PASS";
}

int verdict_status(const verdict& v) { return v.failed > 0 ? 1 : 0; }

std::string format_measured(const rule_check& check) {
  const rule_measure measure = check.judged->measure;
  if (measure == rule_measure::shift || measure == rule_measure::invalid_rise) return format_share(check.shift) + "pp";
  if (is_share_measure(measure) || measure == rule_measure::records_change)
    return format_figure(make_percent(check.count, check.total), 2) + "%";
  return std::to_string(check.count);
}

std::string describe_place(const rule_check& check) {
  std::string text = report_title(report_kinds[check.report]);
  if (check.section) text.append(" ").append(check.section->label).append(" ").append(check.section->title);
  return text;
}

std::string describe_check(const rule_check& check) { return describe_place(check) + ": " + describe_finding(check); }

std::string describe_finding(const rule_check& check) {
  const rule& r = *check.judged;
  std::string text(rule_measure_name(r.measure));
  text.append(" ").append(format_measured(check));
  text.append(r.limit.at_least ? (check.broken ? " < " : " >= ") : (check.broken ? " > " : " <= "));
  text.append(r.limit.text);
  if (check.report_missing) text.append(" (the file holds no ").append(report_title(report_kinds[check.report])).append(" section)");
  return text;
}

std::string format_verdict_counts(const verdict& v) {
  return std::to_string(v.failed) + " failed, " + std::to_string(v.warnings) +
         (v.warnings == 1 ? " warning, " : " warnings, ") + std::to_string(v.held) + " held";
}

std::string format_verdict_line(const verdict& v) {
  return std::string("Verdict: ") + verdict_word(v) + " (" + format_verdict_counts(v) + ")";
}

std::string format_verdict(const verdict& v) {
  std::string text = "\n";
  // A check names its section by the title from elements_race, which may
  // hold control characters.
  for (rule_level level : levels)
    for (const rule_check& check : v.checks)
      if (check.broken && check.judged->level == level)
        text.append(level == rule_level::fail ? "FAIL  " : "WARN  ")
            .append(escape_control_characters(describe_check(check)))
            .append("\n");
  text.append(format_verdict_line(v)).append("\n");
  return text;
}
