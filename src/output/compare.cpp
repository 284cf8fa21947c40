/*
 * Reads an earlier run's summary from JSON into plain structures and matches it with the current
 * run's, report by report, section by section and row by row. Reading stops at the first wrong
 * member and hands out a summary only when every member it reads was accepted; the reason for a
 * refusal goes to `why`. Comparing keeps the current run's order at each level and then appends
 * what only the earlier run held. The lookups at the end return pointers into the comparison,
 * which must outlive them.
 */
#include "output/compare.h"

#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "output/console_text.h"
#include "output/utf8.h"
#include "report/format.h"
#include "report/header.h"

namespace {

using json = nlohmann::json;

// Summaries are small (a few hundred KB for any input); a file far larger
// is not one.
constexpr long long largest_summary = 256LL * 1024 * 1024;

const char not_a_summary[] = "not a morvel-freq summary";

// No file holds more records than this (2^53, a file of exabytes); the
// exact figures of a comparison rely on counts below it.
constexpr unsigned long long largest_count = 1ULL << 53;

// A member of an object, or null when there is none.
const json* find_member(const json& object, const char* name) {
  // A value that is no object answers null as well, so array items and nested values can be passed
  // in without a check of their type first.
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// Reading one summary's members; the first missing or wrong member is
// named in `why`.
struct summary_reader {
  std::string why;

  // Keeps the first failure, the innermost one, since callers may fail again on the way out. The
  // path grows with the nesting: "reports.0.sections.2." and "label" give "member
  // reports.0.sections.2.label missing or wrong".
  bool fail(const std::string& where) {
    if (why.empty()) why = "member " + where + " missing or wrong";
    return false;
  }
  bool read_text(const json& object, const char* name, const std::string& where, std::string* out) {
    const json* m = find_member(object, name);
    if (!m || !m->is_string()) return fail(where + name);
    *out = m->get<std::string>();
    return true;
  }
  // A text, or an empty text for null.
  bool read_text_or_null(const json& object, const char* name, const std::string& where, std::string* out) {
    const json* m = find_member(object, name);
    if (m && m->is_null()) {
      out->clear();
      return true;
    }
    return read_text(object, name, where, out);
  }
  // A count: a whole number from 0 to largest_count.
  bool read_count(const json& object, const char* name, const std::string& where, long long* out) {
    const json* m = find_member(object, name);
    if (!m || !m->is_number_integer()) return fail(where + name);
    // The parser keeps non-negative whole numbers as unsigned, so those are checked as unsigned
    // before the conversion: one beyond the range of long long would change its value in it. The
    // signed branch has to refuse negatives itself. 2^53 passes, 2^53 + 1 does not.
    if (m->is_number_unsigned() ? m->get<unsigned long long>() > largest_count
                                : m->get<long long>() < 0 || m->get<long long>() > static_cast<long long>(largest_count))
      return fail(where + name);
    *out = m->get<long long>();
    return true;
  }

  bool read_row(const json& r, const std::string& where, kept_row* row) {
    std::string kind;
    if (!read_text(r, "row", where, &kind)) return false;
    if (kind == "value")
      row->kind = table_row_kind::value;
    else if (kind == "band")
      row->kind = table_row_kind::band;
    else if (kind == "summary")
      row->kind = table_row_kind::summary;
    else
      return fail(where + "row");
    return read_text(r, "value", where, &row->value) && read_text_or_null(r, "label", where, &row->label) &&
           read_count(r, "count", where, &row->count);
  }

  bool read_section(const json& s, const std::string& where, kept_section* section) {
    std::string kind;
    if (!read_text(s, "label", where, &section->label) || !read_text(s, "title", where, &section->title) ||
        !read_text(s, "kind", where, &kind) || !read_count(s, "total", where, &section->total) ||
        !read_count(s, "not_reported", where, &section->not_reported) ||
        !read_count(s, "reported", where, &section->reported))
      return false;
    section->race_summary = kind == "race summary";
    const json* invalid = find_member(s, "invalid");
    // When the count inside is wrong, read_count has already named invalid.count and this second
    // fail leaves that in place; it speaks for itself only when "invalid" is absent.
    if (!invalid || !read_count(*invalid, "count", where + "invalid.", &section->invalid)) return fail(where + "invalid");
    const json* rows = find_member(s, "rows");
    if (!rows || !rows->is_array()) return fail(where + "rows");
    for (size_t i = 0; i < rows->size(); ++i) {
      kept_row row;
      if (!read_row((*rows)[i], where + "rows." + std::to_string(i) + ".", &row)) return false;
      section->rows.push_back(std::move(row));
    }
    return true;
  }

  bool read_report(const json& r, const std::string& where, kept_report* report) {
    std::string name;
    if (!read_text(r, "report", where, &name)) return false;
    report->kind = 0;
    for (char kind : report_kinds)
      if (name == report_title(kind)) report->kind = kind;
    if (!report->kind) return fail(where + "report");
    if (!read_text(r, "state", where, &report->state) ||
        !read_text(r, "report_period", where, &report->report_period) ||
        !read_count(r, "records", where, &report->records))
      return false;
    const json* sections = find_member(r, "sections");
    if (!sections || !sections->is_array()) return fail(where + "sections");
    for (size_t i = 0; i < sections->size(); ++i) {
      kept_section section;
      if (!read_section((*sections)[i], where + "sections." + std::to_string(i) + ".", &section)) return false;
      report->sections.push_back(std::move(section));
    }
    return true;
  }
};

// Puts the counts of both runs into shares of their totals. The count on a side where the row is
// absent is forced to 0, but whether there is a change depends on the sections, not the row: a
// value with 5 of 200 now and no row then, in a section that had a total of 100, is compared as 0
// of 100 with 5 of 200.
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

// At least one side must be given. Label, title and race flag come from the current section when
// there is one, so a title that changed between the runs appears in its current form.
section_change compare_sections(const kept_section* then, const kept_section* now) {
  section_change c;
  const kept_section& shown = now ? *now : *then;
  c.label = shown.label;
  c.title = shown.title;
  c.race_summary = shown.race_summary;
  c.where = then && now ? presence::both : now ? presence::now_only : presence::then_only;
  const bool both = c.where == presence::both;
  const kept_section empty;
  const kept_section& t = then ? *then : empty;
  const kept_section& n = now ? *now : empty;
  auto figures = [&](long long count_then, long long count_now) {
    return compare_shares(c.where, count_then, t.total, count_now, n.total, both);
  };
  // The valid count is derived, as the reported count includes the invalid ones: 90 reported with
  // 4 invalid leaves 86.
  c.valid = figures(t.reported - t.invalid, n.reported - n.invalid);
  c.not_reported = figures(t.not_reported, n.not_reported);
  c.invalid = figures(t.invalid, n.invalid);

  // The index points into t.rows, which stays unchanged meanwhile. emplace keeps the first row of
  // a repeated key, so a later duplicate in the earlier summary does not replace it.
  std::map<row_key, const kept_row*> rows_then;
  for (const kept_row& r : t.rows) rows_then.emplace(row_key(r.kind, r.value), &r);
  std::map<row_key, bool> seen_now;
  for (const kept_row& r : n.rows) {
    auto it = rows_then.find(row_key(r.kind, r.value));
    presence where = it != rows_then.end() ? presence::both : presence::now_only;
    seen_now[row_key(r.kind, r.value)] = true;
    long long count_then = it != rows_then.end() ? it->second->count : 0;
    c.rows.push_back({r.kind, r.value, r.label, compare_shares(where, count_then, t.total, r.count, n.total, both)});
  }
  for (const kept_row& r : t.rows)
    if (!seen_now.count(row_key(r.kind, r.value)))
      c.rows.push_back({r.kind, r.value, r.label, compare_shares(presence::then_only, r.count, t.total, 0, n.total, both)});

  // A shift needs two totals above 0, so a section missing or empty on one side has none, nor has
  // a race summary. Its parts are not reported, invalid and each row, including rows held by one
  // run only, whose absent count is 0; c.valid is not added. This has to follow both row loops, or
  // the sum would lack rows.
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

// The title takes no part, and the race flag keeps a race summary apart from an ordinary section
// with the same label.
bool same_section(const kept_section& a, const kept_section& b) {
  return a.label == b.label && a.race_summary == b.race_summary;
}

report_change compare_reports(const kept_report* then, const kept_report* now) {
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
  // Both counts are set against the earlier one: 200 records then and 250 now are compared as 200
  // of 200 and 250 of 200. An earlier count of 0 gives no base, so no change is set.
  if (then && now && then->records > 0) {
    c.has_records_change = true;
    c.records_change = make_share_change(then->records, then->records, now->records, then->records);
  }
  const std::vector<kept_section> none;
  const std::vector<kept_section>& sections_then = then ? then->sections : none;
  const std::vector<kept_section>& sections_now = now ? now->sections : none;
  for (const kept_section& s : sections_now) {
    const kept_section* match = nullptr;
    for (const kept_section& o : sections_then)
      if (!match && same_section(o, s)) match = &o;
    c.sections.push_back(compare_sections(match, &s));
  }
  for (const kept_section& o : sections_then) {
    bool found = false;
    for (const kept_section& s : sections_now)
      if (same_section(o, s)) found = true;
    if (!found) c.sections.push_back(compare_sections(&o, nullptr));
  }
  return c;
}

}  // namespace

int read_summary_text(std::string_view text, kept_summary* summary, std::string* why) {
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    *why = "not JSON";
    return 0;
  }
  const json* format = find_member(doc, "format");
  if (!format || !format->is_string() || format->get<std::string>() != "morvel-freq summary") {
    *why = not_a_summary;
    return 0;
  }
  const json* version = find_member(doc, "version");
  if (!version || !version->is_number_integer() || version->get<long long>() < 1) {
    *why = not_a_summary;
    return 0;
  }
  // The version is tested before the other members so that a newer layout is reported as such and
  // not as a missing member.
  if (version->get<long long>() > summary_version) {
    *why = "version " + std::to_string(version->get<long long>()) + ", newer than this program reads";
    return 0;
  }
  summary_reader reader;
  // Everything is read into a local value and moved out at the end, so a refused text leaves
  // *summary as the caller had it.
  kept_summary read;
  const json* input = find_member(doc, "input");
  const json* reports = find_member(doc, "reports");
  bool ok = reader.read_text(doc, "run_date", "", &read.run_date);
  if (ok && !input) ok = reader.fail("input");
  ok = ok && reader.read_text(*input, "name", "input.", &read.input_name) &&
       reader.read_text(*input, "sha256", "input.", &read.input_sha256);
  if (ok && (!reports || !reports->is_array())) ok = reader.fail("reports");
  // `ok` belongs in the loop condition: after a failure `reports` may be null and must not be
  // reached.
  for (size_t i = 0; ok && i < reports->size(); ++i) {
    kept_report report;
    ok = reader.read_report((*reports)[i], "reports." + std::to_string(i) + ".", &report);
    read.reports.push_back(std::move(report));
  }
  if (!ok) {
    *why = reader.why;
    return 0;
  }
  *summary = std::move(read);
  return 1;
}

int read_previous_summary(const std::string& name, previous_summary* previous, std::string* why) {
  previous->name = name;
  std::string text;
  switch (read_small_file(name.c_str(), largest_summary, &text, &previous->identity)) {
    case small_file_read::cannot_open:
      *why = "cannot be opened";
      return 0;
    case small_file_read::cannot_read:
      *why = "cannot be read";
      return 0;
    case small_file_read::too_large:
      *why = not_a_summary;
      return 0;
    case small_file_read::done:
      break;
  }
  return read_summary_text(text, &previous->contents, why);
}

// An unknown state on either side is no conflict. The first earlier report that has a state
// decides alone, as the loop returns on it either way; later ones are not looked at.
int check_previous_state(const kept_summary& then, std::string_view state, std::string* why) {
  if (state.empty()) return 1;
  std::string now = make_utf8(state);
  for (const kept_report& r : then.reports) {
    if (r.state.empty()) continue;
    if (r.state == now) return 1;
    *why = "state " + escape_control_characters(r.state) + ", not " + escape_control_characters(now) +
           " as this input's";
    return 0;
  }
  return 1;
}

// Reports are paired by kind alone; a kind that occurs twice now is paired with the first earlier
// report of that kind each time.
summary_comparison compare_summaries(const kept_summary& then, const kept_summary& now) {
  summary_comparison c;
  c.previous_run_date = then.run_date;
  c.previous_input_name = then.input_name;
  c.previous_sha256 = then.input_sha256;
  for (const kept_report& r : now.reports) {
    const kept_report* match = nullptr;
    for (const kept_report& o : then.reports)
      if (o.kind == r.kind && !match) match = &o;
    c.reports.push_back(compare_reports(match, &r));
  }
  for (const kept_report& o : then.reports) {
    bool found = false;
    for (const kept_report& r : now.reports)
      if (r.kind == o.kind) found = true;
    if (!found) c.reports.push_back(compare_reports(&o, nullptr));
  }
  return c;
}

// Label and race flag together form the key, as in same_section; null means that neither run had
// such a section in this report.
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

std::string format_share(const exact_figure& figure) { return format_figure(figure, 2); }
