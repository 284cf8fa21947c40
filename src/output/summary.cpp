/*
 * Gathers the reports as they are rendered and turns them into one JSON text at the end of the
 * run. Each report must be started before its sections arrive, since a section is filed under the
 * report started last. The kept reports feed two results, the JSON text and an in-memory summary
 * for comparisons, and both convert texts and dates with the same helpers so that they agree.
 * Writing only fills the open file; dropping it is left to closing or destruction. The JSON type
 * keeps keys in the order they are set, so the order of assignments is the order in the file.
 */
#include "output/summary.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "text/utf8.h"
#include "platform/platform.h"
#include "judge/summary_schema.h"
#include "format/report_kind.h"

namespace {

using json = nlohmann::ordered_json;

// Texts from the user's files: UTF-8, other bytes as their windows-1252
// characters.
json text_of(std::string_view text) { return make_utf8(text); }

// A text or, when it is empty, null.
json text_or_null(std::string_view text) { return text.empty() ? json(nullptr) : text_of(text); }

// A mean as every output but the report shows it, as a JSON number; null
// when the report prints none.
json mean_number(const section_model& s) {
  long long hundredths = 0;
  // Null also covers a mean that cannot be rounded to hundredths. Otherwise 1234 hundredths become
  // 12.34.
  if (!s.has_mean || !round_fixed_units(s.mean, 2, &hundredths)) return nullptr;
  // The quotient of two exact numbers, correctly rounded: the double
  // nearest the two-decimal figure.
  return static_cast<double>(hundredths) / 100.0;
}

// A median: a whole number, or a half above one.
json median_number(const section_model& s) {
  if (!s.has_median) return nullptr;
  // Returned as an integer, so 7 is written as 7 and not 7.0; with the half it is 7.5, which a
  // double holds exactly.
  if (!s.middle.half) return s.middle.whole;
  return static_cast<double>(s.middle.whole) + 0.5;
}

// Two lower-case digits per byte, the high half first, so 0x0f gives "0f" and the text is twice
// `count` long.
std::string format_hex(const unsigned char* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < count; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

// Every rule with what it was judged on, and the verdict.
json build_rules(const verdict& judged, std::string_view rules_name) {
  json rules = json::array();
  for (const rule& r : judged.rules->rules) {
    json checks = json::array();
    bool broken = false;
    for (const rule_check& check : judged.checks) {
      // Checks are matched to their rule by address. They must point into this very rules vector:
      // against a copy of the rules nothing would match, and every rule would read "not checked".
      if (check.judged != &r) continue;
      // One broken check is enough to break the rule, whatever the others gave.
      broken = broken || check.broken;
      // Measures without a count or a total behind them get null there rather than a 0 that could
      // be taken for a real figure. The measured text is given for all of them.
      checks.push_back({{summary_key::report, report_title(report_kinds[check.report])},
                        {summary_key::element, check.section ? text_of(check.section->label) : json(nullptr)},
                        {summary_key::title, check.section ? text_of(check.section->title) : json(nullptr)},
                        {summary_key::count, r.measure == rule_measure::shift || r.measure == rule_measure::invalid_rise ? json(nullptr) : json(check.count)},
                        {summary_key::of, is_share_measure(r.measure) || r.measure == rule_measure::records_change
                                   ? json(check.total)
                                   : json(nullptr)},
                        {summary_key::measured, format_measured(check)},
                        {summary_key::result, check.broken ? "broken" : "held"}});
    }
    json out;
    out[summary_key::line] = r.line;
    out[summary_key::report] = r.report == '*' ? "*" : report_title(r.report);
    out[summary_key::element] = text_of(r.element_text);
    out[summary_key::measure] = rule_measure_name(r.measure);
    // A lower limit is marked by "min " before the rule's own text, so "5" becomes "min 5"; any
    // other limit is the bare text.
    out[summary_key::limit] = (r.limit.at_least ? "min " : "") + r.limit.text;
    out[summary_key::level] = r.level == rule_level::fail ? "fail" : "warn";
    // A rule that met nothing to judge is told apart from one that held. This must come before
    // `checks` is moved away on the next line.
    out[summary_key::result] = checks.empty() ? "not checked" : broken ? "broken" : "held";
    out[summary_key::checks] = std::move(checks);
    rules.push_back(std::move(out));
  }
  json verdict_out;
  verdict_out[summary_key::file] = text_of(rules_name);
  verdict_out[summary_key::verdict] = verdict_word(judged);
  verdict_out[summary_key::failed] = judged.failed;
  verdict_out[summary_key::warnings] = judged.warnings;
  verdict_out[summary_key::held] = judged.held;
  verdict_out[summary_key::rules] = std::move(rules);
  return verdict_out;
}

}  // namespace

std::string format_run_date(std::string_view t) {
  // "03/07/2001 02:05PM"
  if (t.size() != 18 || t[2] != '/' || t[5] != '/' || t[10] != ' ' || t[13] != ':') return std::string(t);
  int hour = (t[11] - '0') * 10 + (t[12] - '0');
  // The remainder turns 12 into 0 before the afternoon's 12 is added: 12AM gives 0, 12PM gives 12
  // and 02PM gives 14. The example above becomes "2001-03-07T14:05".
  hour = hour % 12 + (t[16] == 'P' ? 12 : 0);
  std::string date;
  // Year first, then month and day, each with its leading zero, so the results sort as plain text
  // in order of time.
  date.append(t.substr(6, 4)).append("-").append(t.substr(0, 2)).append("-").append(t.substr(3, 2));
  date += 'T';
  date += static_cast<char>('0' + hour / 10);
  date += static_cast<char>('0' + hour % 10);
  date.append(":").append(t.substr(14, 2));
  return date;
}

// Runs whether or not a file was opened, and also after close_file, so discard_output_file has to
// accept both states.
run_summary::~run_summary() { discard_output_file(file_); }

bool run_summary::open_file(const std::string& name) {
  // On failure neither flag is set, so write_file and close_file then have nothing to do.
  if (!open_output_file(file_, name, in_place_emptied::at_first_write)) return false;
  open_ = true;
  start_collecting();
  return true;
}

// Copies only what the JSON text also carries, so the state code is left out. A field added to one
// of the two should be added to the other, or this run and one read back from its text would
// differ in a comparison.
kept_summary run_summary::make_kept_summary(const summary_facts& facts) const {
  kept_summary kept;
  kept.run_date = format_run_date(facts.run_timestamp);
  kept.input_name = make_utf8(facts.input_name);
  // Without a hash the field keeps its initial value; build_text writes an empty string in that
  // case.
  if (facts.input_sha256) kept.input_sha256 = format_hex(facts.input_sha256, sha256_digest_size);
  for (const report_model& r : reports_) {
    report_model out;
    out.written = r.written;
    out.kind = r.kind;
    out.state = make_utf8(r.state);
    out.report_period = make_utf8(r.report_period);
    out.records = r.records;
    for (const section_model& s : r.sections) {
      // The figures come first, then each text is set in UTF-8 and the rows are added one by one,
      // because their values and labels need the same conversion.
      section_model section = keep_figures(s);
      section.label = make_utf8(s.label);
      section.title = make_utf8(s.title);
      for (const kept_row& w : s.value_rows)
        section.value_rows.push_back({w.kind, make_utf8(w.value), make_utf8(w.label), w.count});
      out.sections.push_back(std::move(section));
    }
    kept.reports.push_back(std::move(out));
  }
  return kept;
}

namespace {

// A section's members; its shift when the run was compared.
json build_section(const section_model& s, bool compared, const report_change* report_compared) {
  // Reasons with no values are left out. A section without invalid values still gets the member,
  // as an empty object.
  json by_reason = json::object();
  for (int k = 0; k < invalid_reason_count; ++k)
    if (s.by_reason[k] > 0)
      by_reason[std::string(invalid_reason_phrase(static_cast<invalid_reason>(k)))] = s.by_reason[k];
  json rows = json::array();
  // An empty label becomes null, but an empty value stays an empty string.
  for (const kept_row& w : s.value_rows)
    rows.push_back({{summary_key::row, table_row_name(w.kind)},
                    {summary_key::value, text_of(w.value)},
                    {summary_key::label, text_or_null(w.label)},
                    {summary_key::count, w.count}});
  json out;
  out[summary_key::label] = text_of(s.label);
  out[summary_key::title] = text_of(s.title);
  out[summary_key::kind] = section_kind_name(s.kind);
  out[summary_key::total] = s.total;
  out[summary_key::not_reported] = s.not_reported;
  out[summary_key::reported] = s.reported;
  // The JSON library reads a braced list as an object when each element is a pair starting with a
  // string, which is how these nested braces become named members.
  out[summary_key::invalid] = {{summary_key::count, s.invalid}, {summary_key::distinct, s.distinct_invalid}, {summary_key::by_reason, by_reason}};
  out[summary_key::rows] = std::move(rows);
  out[summary_key::mean] = mean_number(s);
  out[summary_key::median] = median_number(s);
  // The member exists only in a compared run. There it is null when the report or section has no
  // counterpart, or when the change has no shift.
  if (compared) {
    // The label is converted before the search because the comparison works on kept summaries,
    // whose labels are in UTF-8. The raw bytes of a label with a windows-1252 character would not
    // match.
    const section_change* c =
        report_compared ? find_section_change(*report_compared, make_utf8(s.label), s.kind == section_kind::race_summary)
                        : nullptr;
    out[summary_key::shift] = c && c->has_shift ? json(find_rounded_number(c->shift, 2)) : json(nullptr);
  }
  return out;
}

// A report's facts and sections.
json build_report(const report_model& r, const summary_facts& facts) {
  const summary_comparison* compared = facts.comparison;
  json out;
  out[summary_key::report] = report_title(r.kind);
  // Picked by the report's kind and not by its place in the list, so the name is right even when
  // only one report was kept.
  out[summary_key::file] = text_of(facts.report_names[report_index(r.kind)]);
  out[summary_key::state] = text_of(r.state);
  out[summary_key::report_period] = text_of(r.report_period);
  const report_change* report_compared = compared ? find_report_change(*compared, r.kind) : nullptr;
  // As with the shift, the key appears only in a compared run, and is null unless both runs hold
  // this report.
  if (compared)
    out[summary_key::previous_report_period] = report_compared && report_compared->where == presence::both
                                        ? json(report_compared->report_period_then)
                                        : json(nullptr);
  out[summary_key::records] = r.records;
  json sections = json::array();
  for (const section_model& s : r.sections) sections.push_back(build_section(s, compared, report_compared));
  out[summary_key::sections] = std::move(sections);
  return out;
}

}  // namespace

std::string run_summary::build_text(const summary_facts& facts) const {
  json summary;
  summary[summary_key::format] = std::string(summary_format_name);
  summary[summary_key::version] = summary_version;
  summary[summary_key::program] = {{summary_key::name, "morvel-freq"}, {summary_key::version, facts.program_version}};
  summary[summary_key::run_date] = format_run_date(facts.run_timestamp);
  json input;
  input[summary_key::name] = text_of(facts.input_name);
  input[summary_key::size] = facts.input_size;
  // A missing hash is written as an empty string, so the member is there in every summary.
  input[summary_key::sha256] = facts.input_sha256 ? format_hex(facts.input_sha256, sha256_digest_size) : std::string();
  summary[summary_key::input] = std::move(input);
  if (const summary_comparison* compared = facts.comparison) {
    json previous;
    // The earlier run's texts are put in as they stand, without text_of, unlike this run's raw
    // ones.
    previous[summary_key::input] = {{summary_key::name, compared->previous_input_name}, {summary_key::sha256, compared->previous_sha256}};
    previous[summary_key::run_date] = compared->previous_run_date;
    summary[summary_key::previous] = std::move(previous);
  }
  json reports = json::array();
  for (const report_model& r : reports_) reports.push_back(build_report(r, facts));
  summary[summary_key::reports] = std::move(reports);
  if (facts.judged) summary[summary_key::rules] = build_rules(*facts.judged, facts.rules_name);
  // Two spaces of indent, and characters beyond ASCII written as they are. With the replace
  // handler a byte that is still not valid UTF-8 becomes U+FFFD; the library's default would throw
  // and lose the whole summary.
  return summary.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool run_summary::write_file(const summary_facts& facts) {
  // No file asked for counts as success, so the caller need not test for one first.
  if (!open_) return true;
  std::string text = build_text(facts);
  write_output_text(file_, text);
  // Buffered text reaches the file only at the flush, so a full disk may show up no earlier than
  // here. The stream's error flag stays set after a failed write, so testing it also catches a
  // failure from before the flush.
  return std::fflush(file_.stream) == 0 && !std::ferror(file_.stream);
}

void run_summary::close_file() {
  if (!open_) return;
  // Cleared before the file is dropped, so find_file returns null from here on and a second call
  // does nothing. The kept reports remain usable.
  open_ = false;
  discard_output_file(file_);
}

// Adds an entry holding the report's facts but no sections yet. The record count is not taken
// here; it comes with the sections.
void run_summary::render_report_start(const report_model& report) {
  report_model kept;
  kept.written = true;
  kept.kind = report.kind;
  kept.state_code = report.state_code;
  kept.state = report.state;
  kept.report_period = report.report_period;
  reports_.push_back(std::move(kept));
}

void run_summary::render_section(const report_model& report, const section_model& section) {
  // Needs a report started before it, since back() on an empty vector is undefined.
  report_model& kept = reports_.back();
  // Set again with each section, so the count given with the last one stands. A report without
  // sections keeps the field's initial value.
  kept.records = report.records;
  kept.sections.push_back(keep_value_rows(section));
}
