#include "output/summary.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "output/utf8.h"
#include "platform/platform.h"
#include "report/header.h"

namespace {

using json = nlohmann::ordered_json;

const char* section_kind_name(section_kind kind) {
  switch (kind) {
    case section_kind::code:
      return "code";
    case section_kind::flag:
      return "flag";
    case section_kind::county:
      return "county";
    case section_kind::value:
      return "value";
    case section_kind::amount_bands:
      return "amounts";
    case section_kind::date:
      return "date";
    case section_kind::race_summary:
      return "race summary";
    case section_kind::none:
      break;
  }
  return "none";
}

// Texts from the user's files: UTF-8, other bytes as their windows-1252
// characters.
json text_of(std::string_view text) { return make_utf8(text); }

// A text or, when it is empty, null.
json text_or_null(std::string_view text) { return text.empty() ? json(nullptr) : text_of(text); }

// A mean or median as the report prints it ("12", "12.5", "3.45"), as a
// JSON number; null when the report prints none.
json number_of(const std::string& text) {
  if (text.empty()) return nullptr;
  const char* end = text.data() + text.size();
  if (text.find('.') == std::string::npos) {
    long long whole = 0;
    if (std::from_chars(text.data(), end, whole).ptr == end) return whole;
  } else {
    // strtod, not from_chars: not every C++ library has the floating-point
    // one. The program keeps the "C" locale, whose decimal point is '.'.
    char* stop = nullptr;
    double number = std::strtod(text.c_str(), &stop);
    if (stop == end) return number;
  }
  return nullptr;
}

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
      if (check.judged != &r) continue;
      broken = broken || check.broken;
      checks.push_back({{"report", report_title(report_kinds[check.report])},
                        {"element", check.section ? text_of(check.section->label) : json(nullptr)},
                        {"title", check.section ? text_of(check.section->title) : json(nullptr)},
                        {"count", r.measure == rule_measure::shift ? json(nullptr) : json(check.count)},
                        {"of", is_share_measure(r.measure) || r.measure == rule_measure::records_change
                                   ? json(check.total)
                                   : json(nullptr)},
                        {"measured", format_measured(check)},
                        {"result", check.broken ? "broken" : "held"}});
    }
    json out;
    out["line"] = r.line;
    out["report"] = r.report == '*' ? "*" : report_title(r.report);
    out["element"] = text_of(r.element_text);
    out["measure"] = rule_measure_name(r.measure);
    out["limit"] = (r.limit.at_least ? "min " : "") + r.limit.text;
    out["level"] = r.level == rule_level::fail ? "fail" : "warn";
    out["result"] = checks.empty() ? "not checked" : broken ? "broken" : "held";
    out["checks"] = std::move(checks);
    rules.push_back(std::move(out));
  }
  json verdict_out;
  verdict_out["file"] = text_of(rules_name);
  verdict_out["verdict"] = verdict_word(judged);
  verdict_out["failed"] = judged.failed;
  verdict_out["warnings"] = judged.warnings;
  verdict_out["held"] = judged.held;
  verdict_out["rules"] = std::move(rules);
  return verdict_out;
}

}  // namespace

long long run_summary::count_report_records(const report& r) { return r.sections.empty() ? 0 : r.sections.front().total; }

std::string format_run_date(std::string_view t) {
  // "03/07/2001 02:05PM"
  if (t.size() != 18 || t[2] != '/' || t[5] != '/' || t[10] != ' ' || t[13] != ':') return std::string(t);
  int hour = (t[11] - '0') * 10 + (t[12] - '0');
  hour = hour % 12 + (t[16] == 'P' ? 12 : 0);
  std::string date;
  date.append(t.substr(6, 4)).append("-").append(t.substr(0, 2)).append("-").append(t.substr(3, 2));
  date += 'T';
  date += static_cast<char>('0' + hour / 10);
  date += static_cast<char>('0' + hour % 10);
  date.append(":").append(t.substr(14, 2));
  return date;
}

run_summary::~run_summary() { discard_output_file(file_); }

int run_summary::open_file(const std::string& name, run_date today) {
  if (!open_output_file(file_, name, in_place_emptied::at_first_write)) return 0;
  open_ = true;
  start_collecting(today);
  return 1;
}

void run_summary::start_collecting(run_date today) {
  collecting_ = true;
  today_ = today;
}

kept_summary run_summary::make_kept_summary(const summary_facts& facts) const {
  kept_summary kept;
  kept.run_date = format_run_date(facts.run_timestamp);
  kept.input_name = make_utf8(facts.input_name);
  if (facts.input_sha256) kept.input_sha256 = format_hex(facts.input_sha256, sha256_digest_size);
  for (const report& r : reports_) {
    kept_report out;
    out.kind = r.kind;
    out.state = make_utf8(r.state);
    out.report_period = make_utf8(r.report_period);
    out.records = count_report_records(r);
    for (const section& s : r.sections) {
      kept_section section;
      section.label = make_utf8(s.label);
      section.title = make_utf8(s.title);
      section.race_summary = s.kind == section_kind::race_summary;
      section.total = s.total;
      section.not_reported = s.not_reported;
      section.reported = s.reported;
      section.invalid = s.invalid;
      for (const row& w : s.rows) section.rows.push_back({w.kind, make_utf8(w.value), make_utf8(w.label), w.count});
      out.sections.push_back(std::move(section));
    }
    kept.reports.push_back(std::move(out));
  }
  return kept;
}

namespace {

// A section's members; its shift when the run was compared.
json build_section(const run_summary::section& s, bool compared, const report_change* report_compared) {
  json by_reason = json::object();
  for (int k = 0; k < invalid_reason_count; ++k)
    if (s.by_reason[k] > 0)
      by_reason[std::string(invalid_reason_phrase(static_cast<invalid_reason>(k)))] = s.by_reason[k];
  json rows = json::array();
  for (const run_summary::row& w : s.rows)
    rows.push_back({{"row", table_row_name(w.kind)},
                    {"value", text_of(w.value)},
                    {"label", text_or_null(w.label)},
                    {"count", w.count}});
  json out;
  out["label"] = text_of(s.label);
  out["title"] = text_of(s.title);
  out["kind"] = section_kind_name(s.kind);
  out["total"] = s.total;
  out["not_reported"] = s.not_reported;
  out["reported"] = s.reported;
  out["invalid"] = {{"count", s.invalid}, {"distinct", s.distinct_invalid}, {"by_reason", by_reason}};
  out["rows"] = std::move(rows);
  out["mean"] = number_of(s.mean);
  out["median"] = number_of(s.median);
  if (compared) {
    const section_change* c =
        report_compared ? find_section_change(*report_compared, make_utf8(s.label), s.kind == section_kind::race_summary)
                        : nullptr;
    out["shift"] = c && c->has_shift ? json(find_rounded_number(c->shift, 2)) : json(nullptr);
  }
  return out;
}

// A report's facts and sections.
json build_report(const run_summary::report& r, const summary_facts& facts) {
  const summary_comparison* compared = facts.comparison;
  json out;
  out["report"] = report_title(r.kind);
  out["file"] = text_of(facts.report_names[r.kind == 'F' ? 0 : 1]);
  out["state"] = text_of(r.state);
  out["report_period"] = text_of(r.report_period);
  const report_change* report_compared = compared ? find_report_change(*compared, r.kind) : nullptr;
  if (compared)
    out["previous_report_period"] = report_compared && report_compared->where == presence::both
                                        ? json(report_compared->report_period_then)
                                        : json(nullptr);
  out["records"] = run_summary::count_report_records(r);
  json sections = json::array();
  for (const run_summary::section& s : r.sections) sections.push_back(build_section(s, compared, report_compared));
  out["sections"] = std::move(sections);
  return out;
}

}  // namespace

std::string run_summary::build_text(const summary_facts& facts) const {
  json summary;
  summary["format"] = "morvel-freq summary";
  summary["version"] = 1;
  summary["program"] = {{"name", "morvel-freq"}, {"version", facts.program_version}};
  summary["run_date"] = format_run_date(facts.run_timestamp);
  json input;
  input["name"] = text_of(facts.input_name);
  input["size"] = facts.input_size;
  input["sha256"] = facts.input_sha256 ? format_hex(facts.input_sha256, sha256_digest_size) : std::string();
  summary["input"] = std::move(input);
  if (const summary_comparison* compared = facts.comparison) {
    json previous;
    previous["input"] = {{"name", compared->previous_input_name}, {"sha256", compared->previous_sha256}};
    previous["run_date"] = compared->previous_run_date;
    summary["previous"] = std::move(previous);
  }
  json reports = json::array();
  for (const report& r : reports_) reports.push_back(build_report(r, facts));
  summary["reports"] = std::move(reports);
  if (facts.judged) summary["rules"] = build_rules(*facts.judged, facts.rules_name);
  return summary.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

int run_summary::write_file(const summary_facts& facts) {
  if (!open_) return 1;
  std::string text = build_text(facts);
  write_output_text(file_, text);
  return std::fflush(file_.stream) == 0 && !std::ferror(file_.stream);
}

void run_summary::close_file() {
  if (!open_) return;
  open_ = false;
  discard_output_file(file_);
}

void run_summary::start_report(char report_kind, std::string_view state, std::string_view report_period) {
  reports_.push_back({report_kind, std::string(state), std::string(report_period), {}});
  next_entry_ = nullptr;
}

void run_summary::start_entry(char, const catalogue_entry& entry) { next_entry_ = &entry; }

void run_summary::start_section(char report_kind, std::string_view label, std::string_view title,
                                bool race_summary) {
  if (reports_.empty()) start_report(report_kind, {}, {});
  section s;
  s.label = label;
  s.title = title;
  s.entry = next_entry_;
  s.kind = race_summary ? section_kind::race_summary : next_entry_ ? next_entry_->section : section_kind::none;
  reports_.back().sections.push_back(std::move(s));
  next_entry_ = nullptr;
}

void run_summary::add_row(table_row_kind kind, std::string_view value, std::string_view label, long long frequency) {
  if (reports_.empty() || reports_.back().sections.empty()) return;
  section& s = reports_.back().sections.back();
  add_to_counts(s, kind, frequency);
  switch (kind) {
    case table_row_kind::value:
    case table_row_kind::band:
    case table_row_kind::summary:
      s.rows.push_back({kind, std::string(value), std::string(label), frequency});
      break;
    case table_row_kind::invalid:
      // One row per distinct invalid text: its reason counts all its records.
      ++s.distinct_invalid;
      if (s.entry) s.by_reason[static_cast<int>(find_invalid_reason(*s.entry, value, today_))] += frequency;
      break;
    default:
      break;
  }
}

void run_summary::add_number(table_row_kind kind, std::string_view value) {
  if (reports_.empty() || reports_.back().sections.empty()) return;
  section& s = reports_.back().sections.back();
  if (kind == table_row_kind::mean) s.mean = value;
  if (kind == table_row_kind::median) s.median = value;
}
