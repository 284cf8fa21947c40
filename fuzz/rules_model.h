// What reading a rules file and judging its rules must do, for the fuzz
// target morvel-fuzz-rules (rules_fuzz.cpp) and the replay of its kept
// inputs (tests/e2e/fault_test.cpp): both judge an input by
// check_rules_input.
//
// An input is a rules file's text, then optionally the separator "\n~~~~\n"
// and bytes that make the figures its rules are judged on: for each report
// whether the file held it, its sections (catalogue entries) with their
// counts, and the counts of an earlier run to compare with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "format/catalogue.h"
#include "judge/compare.h"
#include "judge/exact_figure.h"
#include "judge/rules.h"
#include "judge/verdict.h"
#include "report/header.h"

namespace rules_model {

inline constexpr std::string_view separator = "\n~~~~\n";
inline constexpr const char* file_name = "rules.csv";

// Reads the figure bytes one at a time; 0 once they are used up.
struct byte_reader {
  std::string_view bytes;
  size_t at = 0;
  unsigned next() { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : 0u; }
  long long count() {  // up to 2^24, so that every product below stays far within 128 bits
    const unsigned a = next(), b = next(), c = next();
    return static_cast<long long>(a | b << 8 | c << 16);
  }
};

// Figures made from the bytes: the sections the report model would give,
// and the same sections as an earlier run's summary and as this run's.
struct made_figures {
  figures_keeper figures;
  kept_summary then, now;
};

inline void make_figures(std::string_view bytes, made_figures* made) {
  byte_reader r{bytes};
  for (char kind : {'F', 'A'}) {
    const unsigned held = r.next();
    const bool now_written = held & 1, then_written = held & 2;
    if (!now_written && !then_written) continue;
    const std::span<const catalogue_entry> entries = find_catalogue(kind);
    report_model now_report, then_report;
    now_report.kind = then_report.kind = kind;
    const long long records = r.count() % 5000, records_then = r.count() % 5000;
    now_report.records = records;
    then_report.records = records_then;
    report_model facts;
    facts.kind = kind;
    facts.state = "Louisiana";
    facts.report_period = "202409";
    facts.records = records;
    if (now_written) made->figures.render_report_start(facts);
    // Sections: some catalogue entries, in catalogue order, and perhaps a
    // race summary after one.
    const unsigned step = 1 + r.next() % 16;
    for (size_t e = r.next() % 8; e < entries.size(); e += step) {
      const catalogue_entry& entry = entries[e];
      if (entry.section == section_kind::none) continue;
      const bool race_summary = (r.next() & 15) == 0;
      const std::string label = section_label(entry);
      auto make_section = [&](long long total, section_model* s) {
        s->label = label;
        s->title = "Title " + label;
        s->kind = race_summary ? section_kind::race_summary : entry.section;
        s->total = total;
        s->not_reported = total == 0 ? 0 : r.count() % (total + 1);
        s->reported = total - s->not_reported;
        s->invalid = race_summary || s->reported == 0 ? 0 : r.count() % (s->reported + 1);
        long long valid = s->reported - s->invalid;
        const unsigned rows = r.next() % 4;
        for (unsigned k = 0; k < rows && valid > 0; ++k) {
          const long long part = k + 1 == rows ? valid : r.count() % (valid + 1);
          // A county row without a label is a code county_names does not name.
          s->value_rows.push_back({table_row_kind::value, std::to_string(k), (r.next() & 1) ? "" : "Name", part});
          valid -= part;
        }
        if (valid > 0 && !race_summary) s->value_rows.push_back({table_row_kind::value, "9", "Nine", valid});
      };
      if (then_written) {
        then_report.sections.emplace_back();
        make_section(records_then, &then_report.sections.back());
      }
      if (!now_written) continue;
      now_report.sections.emplace_back();
      section_model& s = now_report.sections.back();
      make_section(records, &s);
      // A county row without a name counts as an unnamed county.
      for (const kept_row& row : s.value_rows)
        if (s.kind == section_kind::county && row.label.empty()) s.unnamed_counties += row.count;
      made->figures.render_section(facts, s);
    }
    if (now_written) made->now.reports.push_back(std::move(now_report));
    if (then_written) made->then.reports.push_back(std::move(then_report));
  }
}

inline bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline long lines_of(std::string_view text) {
  return 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// Empty when a refusal reads "FILE:LINE:FIELD: PROBLEM" with a line of the
// text and a field of a rule; otherwise what is wrong.
inline std::string refusal_problem(std::string_view text, const std::string& problem) {
  const std::string start = std::string(file_name) + ":";
  if (problem.rfind(start, 0) != 0) return "a refusal that does not name the file: " + problem;
  std::string_view rest = std::string_view(problem).substr(start.size());
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos || !all_digits(rest.substr(0, colon)) || colon > 9)
    return "a refusal without a line: " + problem;
  const long line = std::stol(std::string(rest.substr(0, colon)));
  if (line < 1 || line > lines_of(text)) return "a refusal at line " + std::to_string(line) + ": " + problem;
  rest.remove_prefix(colon + 1);
  const size_t end = rest.find(": ");
  if (end == std::string_view::npos || end + 2 >= rest.size()) return "a refusal without a field: " + problem;
  const std::string_view field = rest.substr(0, end);
  const bool named = field == "report" || field == "element" || field == "measure" || field == "limit" ||
                     field == "level" || (all_digits(field) && field.size() < 9 && std::stol(std::string(field)) > 5);
  if (!named) return "a refusal in field " + std::string(field) + ": " + problem;
  return {};
}

inline bool same_rules(const rule_set& a, const rule_set& b) {
  if (a.rules.size() != b.rules.size()) return false;
  for (size_t i = 0; i < a.rules.size(); ++i) {
    const rule &x = a.rules[i], &y = b.rules[i];
    if (std::tie(x.line, x.report, x.element, x.element_text, x.measure, x.level, x.limit.digits, x.limit.decimals,
                 x.limit.at_least, x.limit.text) != std::tie(y.line, y.report, y.element, y.element_text, y.measure,
                                                             y.level, y.limit.digits, y.limit.decimals,
                                                             y.limit.at_least, y.limit.text))
      return false;
  }
  return true;
}

// Empty when every rule read is one the file could hold; otherwise what
// is wrong.
inline std::string rule_problem(std::string_view text, const rule& r, bool comparing) {
  const std::string where = "the rule of line " + std::to_string(r.line) + ": ";
  if (r.line < 1 || r.line > lines_of(text)) return where + "a line past the text";
  if (r.report != 'F' && r.report != 'A' && r.report != '*') return where + "report " + std::string(1, r.report);
  if (is_report_measure(r.measure) && !r.element.empty()) return where + "a report's measure of an element";
  if (r.element.empty() != (r.element_text == "*")) return where + "element " + r.element_text;
  if (!r.element.empty() && r.element != match_label(r.element_text)) return where + "element " + r.element;
  if (needs_comparison(r.measure) && !comparing) return where + "a change rule without a comparison";
  if (r.limit.decimals < 0 || r.limit.decimals > 4 || r.limit.digits < 0 || r.limit.text.empty())
    return where + "limit " + r.limit.text;
  if (r.limit.at_least && r.measure != rule_measure::records && r.measure != rule_measure::records_change)
    return where + "a minimum for " + std::string(rule_measure_name(r.measure));
  long long hundred = 100;
  for (int d = 0; d < r.limit.decimals; ++d) hundred *= 10;
  if ((is_share_measure(r.measure) || r.measure == rule_measure::shift) && r.limit.digits > hundred)
    return where + "a share's limit above 100: " + r.limit.text;
  return {};
}

// Whether a measured figure breaks the rule, worked out here in 128 bits.
inline bool breaks(const rule& r, long long count, long long total) {
  __extension__ typedef __int128 wide;
  wide scale = 1;
  for (int d = 0; d < r.limit.decimals; ++d) scale *= 10;
  if (is_share_measure(r.measure) || r.measure == rule_measure::records_change) {
    const wide part = static_cast<wide>(count) * 100 * scale, whole = static_cast<wide>(r.limit.digits) * total;
    return r.limit.at_least ? part < whole : part > whole;
  }
  return r.limit.at_least ? count < r.limit.digits : count > r.limit.digits;
}

inline int specificity(const rule& r) { return (r.element.empty() ? 0 : 2) + (r.report == '*' ? 0 : 1); }

// The rule that judges a measure of a section (label as matched; empty
// for the report's own measures) at a level: the most specific, the first
// in the file among equals.
inline const rule* choose_rule(const rule_set& rules, char report, const std::string& label, rule_measure measure,
                               rule_level level) {
  const rule* best = nullptr;
  for (const rule& r : rules.rules)
    if (r.measure == measure && r.level == level && (r.report == '*' || r.report == report) &&
        (r.element.empty() || r.element == label) && (!best || specificity(r) > specificity(*best)))
      best = &r;
  return best;
}

// Empty when the verdict holds one check for every section, measure and
// level some rule applies to, each by the rule that should judge it, broken
// exactly when its figure breaks its limit, and counts and words that
// agree; otherwise what is wrong.
inline std::string verdict_problem(const rule_set& rules, const figures_keeper& figures,
                                   const summary_comparison* comparison, const verdict& v) {
  using key = std::tuple<int, const section_model*, rule_measure, rule_level>;
  std::set<key> expected;
  for (int report = 0; report < 2; ++report) {
    const char kind = report == 0 ? 'F' : 'A';
    const report_model& r = figures.find_report(kind);
    const report_change* compared = comparison ? find_report_change(*comparison, kind) : nullptr;
    for (rule_level level : {rule_level::fail, rule_level::warn}) {
      const rule* records = choose_rule(rules, kind, "", rule_measure::records, level);
      if (records && (r.written || records->limit.at_least))
        expected.emplace(report, nullptr, rule_measure::records, level);
      if (choose_rule(rules, kind, "", rule_measure::records_change, level) && r.written && compared &&
          compared->has_records_change)
        expected.emplace(report, nullptr, rule_measure::records_change, level);
      if (!r.written) continue;
      for (const section_model& s : r.sections) {
        const bool race_summary = s.kind == section_kind::race_summary;
        const section_change* changed = compared ? find_section_change(*compared, s.label, race_summary) : nullptr;
        for (int m = 0; m < rule_measure_count; ++m) {
          const rule_measure measure = static_cast<rule_measure>(m);
          if (is_report_measure(measure) || !measure_applies_to(measure, s.kind)) continue;
          if (!choose_rule(rules, kind, match_label(s.label), measure, level)) continue;
          if (measure == rule_measure::shift && (!changed || !changed->has_shift)) continue;
          expected.emplace(report, &s, measure, level);
        }
      }
    }
  }
  std::set<key> judged;
  int failed = 0, warnings = 0, held = 0;
  for (const rule_check& c : v.checks) {
    if (!c.judged) return "a check without its rule";
    const rule& r = *c.judged;
    const char kind = c.report == 0 ? 'F' : 'A';
    if (!judged.emplace(c.report, c.section, r.measure, r.level).second) return "a measure judged twice";
    const std::string label = c.section ? match_label(c.section->label) : std::string();
    if (choose_rule(rules, kind, label, r.measure, r.level) != &r)
      return "the rule of line " + std::to_string(r.line) + " judged " + describe_place(c) +
             " where another is more specific";
    bool broken = false;
    if (r.measure == rule_measure::shift) {
      exact_figure limit;
      limit.magnitude = static_cast<wide_count>(r.limit.digits);
      for (int d = 0; d < r.limit.decimals; ++d) limit.denominator *= 10;
      broken = compare_figures(c.shift, limit) > 0;
    } else if (c.section) {
      const section_model& s = *c.section;
      const long long count = r.measure == rule_measure::not_reported       ? s.not_reported
                              : r.measure == rule_measure::unnamed_counties ? s.unnamed_counties
                                                                            : s.invalid;
      if (c.count != count) return describe_check(c) + ": counted " + std::to_string(c.count);
      broken = breaks(r, count, s.total);
    } else if (r.measure == rule_measure::records) {
      const report_model& f = figures.find_report(kind);
      if (c.count != (f.written ? f.records : 0)) return describe_check(c) + ": counted " + std::to_string(c.count);
      broken = breaks(r, c.count, 0);
    } else {
      const report_change* compared = comparison ? find_report_change(*comparison, kind) : nullptr;
      if (!compared) return "a records change judged without a comparison";
      const long long change = compared->records_now - compared->records_then;
      broken = breaks(r, change < 0 ? -change : change, compared->records_then);
    }
    if (broken != c.broken) return describe_check(c) + (c.broken ? ": broken" : ": held");
    (c.broken ? r.level == rule_level::fail ? failed : warnings : held) += 1;
    if (describe_finding(c).find(r.limit.text) == std::string::npos) return "a finding without its limit";
  }
  if (judged != expected)
    return std::to_string(judged.size()) + " checks where " + std::to_string(expected.size()) + " were expected";
  if (failed != v.failed || warnings != v.warnings || held != v.held) return "the verdict's counts";
  const char* word = failed ? "FAIL" : warnings ? "WARN" : "PASS";
  if (std::string(verdict_word(v)) != word || verdict_status(v) != (failed ? 1 : 0)) return "the verdict's word";
  const std::string text = format_verdict(v);
  if (std::count(text.begin(), text.end(), '\n') != failed + warnings + 2) return "the verdict's lines";
  return {};
}

// Empty when reading the input's rules file, with and without a
// comparison, and judging what it reads on the input's figures did what it
// should; otherwise what is wrong.
inline std::string check_rules_input(std::string_view input) {
  const size_t sep = input.find(separator);
  const std::string_view text = input.substr(0, sep);
  const std::string_view bytes =
      sep == std::string_view::npos ? std::string_view() : input.substr(sep + separator.size());

  rule_set plain, comparing;
  std::string plain_problem, comparing_problem;
  const bool plain_read = parse_rules_text(text, file_name, false, &plain, &plain_problem);
  const bool comparing_read = parse_rules_text(text, file_name, true, &comparing, &comparing_problem);
  if (plain_read && !comparing_read) return "read without a comparison, refused with one: " + comparing_problem;
  if (plain_read && !same_rules(plain, comparing)) return "other rules read with a comparison";
  for (const std::string* problem : {&plain_problem, &comparing_problem}) {
    if (problem->empty()) continue;
    std::string wrong = refusal_problem(text, *problem);
    if (!wrong.empty()) return wrong;
  }
  // A comment line put first (after a byte order mark) moves every rule and
  // refusal one line down, and changes nothing else.
  const bool marked = text.substr(0, 3) == "\xEF\xBB\xBF";
  const std::string moved =
      std::string(text.substr(0, marked ? 3 : 0)) + "# moved\n" + std::string(text.substr(marked ? 3 : 0));
  rule_set moved_rules;
  std::string moved_problem;
  if (parse_rules_text(moved, file_name, true, &moved_rules, &moved_problem) != comparing_read)
    return "a comment line put first changes whether the rules are read";
  if (!comparing_read) {
    std::string expected = comparing_problem;
    const size_t colon = expected.find(':', std::string(file_name).size() + 1);
    const long line = std::stol(expected.substr(std::string(file_name).size() + 1));
    // A file of no rows is refused at line 1, comments first or not.
    if (expected != std::string(file_name) + ":1:report: no header row report,element,measure,limit,level")
      expected.replace(std::string(file_name).size() + 1, colon - std::string(file_name).size() - 1,
                       std::to_string(line + 1));
    // "... as the rule on line 3", at the end, names a line too.
    const size_t other = expected.rfind("as the rule on line ");
    if (other != std::string::npos && other + 20 < expected.size() && expected.size() - other < 30 &&
        all_digits(std::string_view(expected).substr(other + 20)))
      expected.replace(other + 20, std::string::npos, std::to_string(std::stol(expected.substr(other + 20)) + 1));
    if (moved_problem != expected)
      return "after a comment line put first, " + moved_problem + " for " + comparing_problem;
    return {};
  }
  for (rule& r : moved_rules.rules) --r.line;
  moved_rules.file_name = comparing.file_name;
  if (!same_rules(moved_rules, comparing)) return "a comment line put first changes the rules read";
  int line = 0;
  for (const rule& r : comparing.rules) {
    std::string wrong = rule_problem(text, r, true);
    if (!wrong.empty()) return wrong;
    if (r.line <= line) return "rules out of the file's order";
    line = r.line;
  }

  made_figures made;
  make_figures(bytes, &made);
  const summary_comparison comparison = compare_summaries(made.then, made.now);
  for (const summary_comparison* compared : {static_cast<const summary_comparison*>(nullptr), &comparison}) {
    const rule_set& rules = compared ? comparing : plain;
    if (!compared && !plain_read) continue;
    const verdict v = judge_rules(rules, made.figures, compared);
    std::string wrong = verdict_problem(rules, made.figures, compared, v);
    if (!wrong.empty()) return std::string(compared ? "compared: " : "") + wrong;
  }
  return {};
}

}  // namespace rules_model
