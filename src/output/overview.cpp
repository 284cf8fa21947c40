/*
 * Builds one HTML page in memory and hands it to the output opened for it. build_overview_page
 * writes the head, the verdict banner, the key and the notes, then calls append_report for report
 * 0 and report 1. The append functions add to the end of one string, so the order of the calls is
 * the order on the page, and each must close the tags it opens. Links work because row_id and the
 * report letters build the same anchors wherever a row or part is written or pointed to. Shown
 * names and titles pass through append_html_text, which escapes and shortens them.
 */
#include "output/overview.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "judge/exact_figure.h"
#include "output/output_file.h"
#include "output/overview_history.h"
#include "text/utf8.h"
#include "format/report_kind.h"

namespace {

// Colours of the bar's parts: the high-contrast scheme of Paul Tol (dark
// blue, light yellow, middle red), told apart with any colour vision and,
// by their lightness, in grey print.
const char page_style[] =
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "body{font:14px/1.4 system-ui,sans-serif;color:#222;background:#fff;margin:1.5em auto;max-width:72em;"
    "padding:0 1em}"
    "h1{font-size:1.5em;margin:0 0 .3em}h2{font-size:1.25em;margin:1.6em 0 .2em}"
    "h3{font-size:1em;margin:1.2em 0 .3em}"
    "dl{display:grid;grid-template-columns:max-content auto;gap:0 1em;margin:0}dt{font-weight:bold}dd{margin:0}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{padding:2px 6px;text-align:left;vertical-align:middle;border-bottom:1px solid #ddd}"
    "thead th{border-bottom:2px solid #888;font-size:.9em}"
    "td.n,th.n{text-align:right}td.n{white-space:nowrap;font-variant-numeric:tabular-nums}"
    "td.b{width:30%;min-width:8em}"
    "svg.bar{display:block;width:100%;height:12px}"
    "svg.key{width:12px;height:12px;vertical-align:-1px}"
    ".ok{fill:#004488}.nr{fill:#DDAA33}.bad{fill:#BB5566}.none{fill:#fff;stroke:#888}"
    "tr:target{outline:2px solid #222}"
    "p.note{font-size:.9em;color:#444}"
    "div.facts{display:flex;flex-wrap:wrap;gap:.3em 4em}"
    "div.tops{display:grid;grid-template-columns:repeat(auto-fit,minmax(26em,1fr));gap:0 2em;font-size:.9em}"
    "div.tops h3{font-size:1.11em}div.tops th{white-space:nowrap}"
    "nav.parts{font-size:.9em;margin:.2em 0 .4em}nav.parts a{margin-right:.7em}nav.parts span{margin-right:1.5em}"
    "nav.parts a:first-child{font-weight:bold}"
    "@media print{body{margin:0;max-width:none}tr{break-inside:avoid}a{color:inherit;text-decoration:none}}";

// Only a page with a verdict has its banner and marks: the page of a run
// without rules stays as it was. Tinted backgrounds keep dark text readable;
// the level's word is always written beside its colour.
const char verdict_style[] =
    ".verdict{margin:1em 0;padding:.6em 1em;border-left:8px solid}.verdict h2{margin:0 0 .2em}"
    ".verdict ul{margin:.3em 0 0;padding-left:1.2em}"
    ".v-pass{background:#E6EEF6;border-color:#004488}.v-warn{background:#FBF2DC;border-color:#DDAA33}"
    ".v-fail{background:#F6E4E8;border-color:#BB5566}"
    ".lv{display:inline-block;padding:0 .35em;border-radius:3px;font-size:.8em;font-weight:bold}"
    ".lv-warn{background:#DDAA33;color:#222}.lv-fail{background:#994455;color:#fff}"
    "tr.m-warn th{box-shadow:inset 4px 0 #DDAA33}tr.m-fail th{box-shadow:inset 4px 0 #994455}";

// Bar parts in viewBox units; a part that is not empty is at least this
// wide, so that a single invalid value still shows.
constexpr long long bar_width = 1000;
constexpr long long least_part = 4;


// The mask drops the lowest bit and everything above 16 bits, so the second test finds the last
// two code points of every plane: 0x1FFFE and 0x1FFFF both give 0xFFFE.
bool is_noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// The characters escaped in HTML text, and what stands for them.
struct html_escape {
  char32_t c;
  const char* reference;
};
// Both quote marks are in the list, so escaped text can stand inside an attribute value as well as
// between tags.
const html_escape html_escapes[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};

// Each input character becomes exactly one visible character or one whole reference, which lets
// append_html_text count characters without looking at the output. Tabs and line ends are below
// 0x20 and are replaced too: a tab, 0x09, is shown as U+2409.
void append_character(std::string* out, char32_t c) {
  for (const html_escape& e : html_escapes)
    if (c == e.c) {
      out->append(e.reference);
      return;
    }
  if (c < 0x20)
    c = 0x2400 + c;  // the control picture: U+2400 NUL, ...
  else if (c == 0x7F)
    c = 0x2421;
  else if ((c >= 0x80 && c <= 0x9F) || is_noncharacter(c))
    c = 0xFFFD;
  append_utf8(out, c);
}

// File names, states and report periods, at most name_limit characters.
void append_text(std::string* out, std::string_view text) { append_html_text(out, text, overview_name_limit); }

void append_number(std::string* out, long long n) { out->append(std::to_string(n)); }

// The callers do not test whole for 0 first, as with a section whose total is 0, so that case is
// left to make_percent.
void append_percent(std::string* out, long long part, long long whole) {
  out->append(format_figure(make_percent(part, whole), 1));
  out->push_back('%');
}

// The anchor of a section's row: "F-08a", "A-07-races".
std::string row_id(int report, std::string_view label, bool race_summary) {
  // The report number indexes report_kinds and has to be 0 or 1. The same string serves as the id
  // of the row, as the target of the links in the banner and the top tables, and as the key of
  // section_marks, so a change to its form must be made here alone.
  std::string id(1, report_kinds[report]);
  id += '-';
  id += label;
  if (race_summary) id += "-races";
  return id;
}
std::string row_id(int report, const section_model& s) { return row_id(report, s.label, is_race_summary(s)); }

// The reported count includes the invalid values, so they are taken off here: 90 reported with 5
// invalid leaves 85 valid.
long long valid_count(const section_model& s) { return s.reported - s.invalid; }

// The worst level broken in each section, by its row's anchor.
using section_marks = std::map<std::string, rule_level>;

// Returns an empty map when there is no verdict, so that rows can be looked up without a test for
// one.
section_marks find_section_marks(const verdict* judged) {
  section_marks marks;
  if (!judged) return marks;
  for (const rule_check& check : judged->checks) {
    // A check without a section concerns a whole report and has no row to mark; it appears in the
    // banner only.
    if (!check.broken || !check.section) continue;
    auto [at, added] = marks.emplace(row_id(check.report, *check.section), check.judged->level);
    // emplace keeps the level that came first. A later fail replaces a warning, but a later
    // warning never replaces a fail, so the order of the checks does not matter.
    if (!added && check.judged->level == rule_level::fail) at->second = rule_level::fail;
  }
  return marks;
}

const char* level_word(rule_level level) { return level == rule_level::fail ? "FAIL" : "WARN"; }
// The word completes the class names v-, lv- and m- in verdict_style, so a new level needs its
// rules there under the same ending.
const char* level_class(rule_level level) { return level == rule_level::fail ? "fail" : "warn"; }

void append_level(std::string* out, rule_level level) {
  out->append("<span class=\"lv lv-").append(level_class(level)).append("\">").append(level_word(level));
  out->append("</span>");
}

// The banner: the verdict, what it counts, and every broken rule linking
// to its section's row (a report's own measure to the report).
void append_verdict(std::string* out, const verdict& judged, const std::string& rules_name) {
  const std::string word = verdict_word(judged);
  // The most serious outcome decides the look: one failed rule gives "fail" whatever the number of
  // warnings, and "pass" needs both counts to be 0.
  const char* look = judged.failed > 0 ? "fail" : judged.warnings > 0 ? "warn" : "pass";
  out->append("<section class=\"verdict v-").append(look).append("\" aria-labelledby=\"verdict\">\n");
  out->append("<h2 id=\"verdict\">Verdict: ").append(word).append("</h2>\n<p>");
  out->append(format_verdict_counts(judged)).append(", by the rules in ");
  append_text(out, rules_name);
  out->append(".</p>\n");
  bool listed = false;
  // Two passes over the checks put the fails before the warnings, with the order of the checks
  // kept inside each level.
  for (rule_level level : {rule_level::fail, rule_level::warn})
    for (const rule_check& check : judged.checks) {
      if (!check.broken || check.judged->level != level) continue;
      // The list is opened at the first broken rule, so a verdict without one leaves no empty list
      // on the page.
      if (!listed) out->append("<ul>\n");
      listed = true;
      out->append("<li>");
      append_level(out, level);
      out->append(" <a href=\"#");
      // The single letter is the id of the report's heading, which append_report writes even when
      // there is no report, so this link has a target either way.
      out->append(check.section ? row_id(check.report, *check.section) : std::string(1, report_kinds[check.report]));
      out->append("\">");
      append_html_text(out, describe_place(check), overview_title_limit);
      out->append("</a>: ");
      append_html_text(out, describe_finding(check));
      out->append("</li>\n");
    }
  if (listed) out->append("</ul>\n");
  out->append("</section>\n");
}

// Widths of the bar's three parts, adding up to bar_width.
void find_bar_parts(const long long counts[3], long long total, long long widths[3]) {
  long long sum = 0;
  int widest = 0;
  for (int i = 0; i < 3; ++i) {
    // The total must be above 0, which append_bar makes sure of. The division rounds down, so the
    // three widths can fall short of bar_width: counts 1, 1, 1 of 3 give 333 each, 999 in all.
    widths[i] = counts[i] * bar_width / total;
    if (counts[i] > 0 && widths[i] < least_part) widths[i] = least_part;
    sum += widths[i];
    if (widths[i] > widths[widest]) widest = i;
  }
  // The widest part takes up the difference, whichever its sign. Counts 997, 2, 1 of 1000 become
  // 997, 4, 4, which is 5 too many, so the first shrinks to 992. When the counts add up to the
  // total, the widest part has at least about a third of the bar and can spare the at most 8 units
  // that raising two small parts costs.
  widths[widest] += bar_width - sum;
}

void append_bar(std::string* out, const section_model& s) {
  out->append("<svg class=\"bar\" viewBox=\"0 0 1000 10\" preserveAspectRatio=\"none\" aria-hidden=\"true\">");
  // A section without records gets an empty outlined bar; without this branch find_bar_parts would
  // divide by 0.
  if (s.total <= 0) {
    out->append("<rect class=\"none\" width=\"1000\" height=\"10\"/>");
  } else {
    static const char* const classes[3] = {"ok", "nr", "bad"};
    // The order must match classes above: valid, not reported, invalid.
    const long long counts[3] = {valid_count(s), s.not_reported, s.invalid};
    long long widths[3];
    find_bar_parts(counts, s.total, widths);
    long long x = 0;
    for (int i = 0; i < 3; ++i) {
      // An empty part has width 0, so leaving it out does not move the parts after it.
      if (counts[i] == 0) continue;
      out->append("<rect class=\"").append(classes[i]).append("\" x=\"");
      append_number(out, x);
      out->append("\" width=\"");
      append_number(out, widths[i]);
      out->append("\" height=\"10\"/>");
      x += widths[i];
    }
  }
  out->append("</svg>");
}

void append_count_cell(std::string* out, long long count, long long total) {
  out->append("<td class=\"n\">");
  append_number(out, count);
  out->append(" (");
  append_percent(out, count, total);
  out->append(")</td>");
}

// A section's shift since the earlier summary, in percentage points; "new"
// for a section the earlier run did not have.
void append_shift_cell(std::string* out, const report_change* compared, const section_model& s) {
  // No earlier report and no earlier section both end in a null pointer, so a report that is
  // wholly new shows "new" in each of its ordinary rows. Race summaries stay blank there, as they
  // have no shift to show.
  const section_change* c = compared ? find_section_change(*compared, make_utf8(s.label), is_race_summary(s)) : nullptr;
  // The cell is written even when it stays empty, so that the columns after it keep their place.
  out->append("<td class=\"n\">");
  if (!c || c->where == presence::now_only)
    out->append(is_race_summary(s) ? "" : "new");
  else if (c->has_shift)
    out->append(format_share(c->shift));
  out->append("</td>");
}

// The report's trend; null without a history or when no period has it.
const report_trend* find_report_trend(const overview_facts& facts, int report) {
  // The result points into facts.trend and lives as long as that does. The part links, the history
  // part and the last column all ask here, so they agree on whether the report has a trend.
  if (!facts.trend) return nullptr;
  for (const report_trend& t : facts.trend->reports)
    if (t.kind == report_kinds[report]) return &t;
  return nullptr;
}

// The cells must follow the header that append_report writes, column for column: shift_column and
// trend each add one cell here and one heading there. The flag is separate from compared because
// the shift column exists whenever there is a comparison, even if that holds nothing for this
// report and compared is null.
void append_section_row(std::string* out, int report, const section_model& s, const report_change* compared,
                        bool shift_column, const section_marks& marks, const report_trend* trend) {
  const std::string id = row_id(report, s);
  // Found by the same anchor that find_section_marks used as its key; most of the row does not
  // change when there is no mark.
  auto mark = marks.find(id);
  out->append("<tr id=\"").append(id).append("\"");
  if (mark != marks.end()) out->append(" class=\"m-").append(level_class(mark->second)).append("\"");
  out->append("><th scope=\"row\">");
  append_text(out, s.label);
  if (mark != marks.end()) {
    out->append(" ");
    append_level(out, mark->second);
  }
  out->append("</th><td>");
  append_html_text(out, s.title, overview_title_limit);
  out->append("</td><td class=\"b\">");
  append_bar(out, s);
  out->append("</td>");
  append_count_cell(out, valid_count(s), s.total);
  append_count_cell(out, s.not_reported, s.total);
  append_count_cell(out, s.invalid, s.total);
  out->append("<td class=\"n\">");
  append_number(out, s.total);
  out->append("</td>");
  if (shift_column) append_shift_cell(out, compared, s);
  if (trend) {
    const section_trend* t = nullptr;
    for (const section_trend& known : trend->sections)
      if (!is_race_summary(s) && known.label == make_utf8(s.label)) t = &known;
    // Called with null as well, for a race summary or a section that the trend does not know, so
    // that the row still gets its cell.
    append_sparkline_cell(out, t);
  }
  out->append("</tr>\n");
}

// The ten sections of the highest share of `count` (invalid or not
// reported), ties in report order; only sections where it is not 0, race
// summaries left out.
std::vector<const section_model*> find_highest_shares(const report_model& r, long long section_counts::*count) {
  // Holds pointers into r.sections, so the model must stay unchanged and alive while the result is
  // in use.
  std::vector<const section_model*> highest;
  for (const section_model& s : r.sections)
    if (!is_race_summary(s) && s.*count > 0 && s.total > 0) highest.push_back(&s);
  // a/b > c/d as a*d > c*b; counts stay far below 2^32, so the products fit.
  std::stable_sort(highest.begin(), highest.end(), [count](const section_model* a, const section_model* b) {
    // Multiplying crosswise compares the shares exactly, without rounding. For 1 of 10 against 3
    // of 40 it compares 1*40 with 3*10; 40 is larger, so 1 of 10 comes first. Totals of 0 were
    // left out above, since they would make the comparison meaningless.
    return static_cast<unsigned long long>(a->*count) * static_cast<unsigned long long>(b->total) >
           static_cast<unsigned long long>(b->*count) * static_cast<unsigned long long>(a->total);
  });
  // Cut only after the sort, so that the ten kept are the highest and not the first ten found.
  if (highest.size() > 10) highest.resize(10);
  return highest;
}

std::vector<const section_model*> find_worst_sections(const report_model& r) {
  // The member pointer chooses which count is ranked; append_most_blank_sections passes
  // not_reported to the same function.
  return find_highest_shares(r, &section_model::invalid);
}

void append_worst_sections(std::string* out, int report, const report_model& r) {
  std::vector<const section_model*> worst = find_worst_sections(r);
  out->append("<h3>Highest invalid share</h3>\n");
  // With nothing to rank, a sentence takes the place of the table; the heading and the enclosing
  // div stay, so the link to this part still works.
  if (worst.empty()) {
    out->append("<p>No section holds an invalid value.</p>\n");
    return;
  }
  out->append(
      "<table class=\"top\"><thead><tr><th scope=\"col\">Element</th><th scope=\"col\">Title</th>"
      "<th scope=\"col\" class=\"n\">Invalid</th><th scope=\"col\" class=\"n\">Total</th></tr></thead><tbody>\n");
  for (const section_model* s : worst) {
    out->append("<tr><td><a href=\"#").append(row_id(report, *s)).append("\">");
    append_text(out, s->label);
    out->append("</a></td><td>");
    append_html_text(out, s->title, overview_title_limit);
    out->append("</td>");
    append_count_cell(out, s->invalid, s->total);
    out->append("<td class=\"n\">");
    append_number(out, s->total);
    out->append("</td></tr>\n");
  }
  out->append("</tbody></table>\n");
}

// The ten sections of the highest Not Reported share, as the invalid ones.
void append_most_blank_sections(std::string* out, int report, const report_model& r) {
  // Ranks by share and not by count: 5 blanks of 10 records come before 50 of 1000.
  std::vector<const section_model*> blank = find_highest_shares(r, &section_model::not_reported);
  out->append("<h3>Highest not reported share</h3>\n");
  if (blank.empty()) {
    out->append("<p>No section has a record that left it blank.</p>\n");
    return;
  }
  out->append(
      "<table class=\"top-blank\"><thead><tr><th scope=\"col\">Element</th><th scope=\"col\">Title</th>"
      "<th scope=\"col\" class=\"n\">Not reported</th><th scope=\"col\" class=\"n\">Total</th></tr></thead><tbody>\n");
  for (const section_model* s : blank) {
    out->append("<tr><td><a href=\"#").append(row_id(report, *s)).append("\">");
    append_text(out, s->label);
    out->append("</a></td><td>");
    append_html_text(out, s->title, overview_title_limit);
    out->append("</td>");
    append_count_cell(out, s->not_reported, s->total);
    out->append("<td class=\"n\">");
    append_number(out, s->total);
    out->append("</td></tr>\n");
  }
  out->append("</tbody></table>\n");
}

// The two top tables side by side, where the page is wide enough.
void append_top_tables(std::string* out, int report, const report_model& r) {
  // The endings "-invalid" and "-blank" are the anchors listed in find_report_parts; the two
  // places have to change together.
  const std::string letter(1, report_kinds[report]);
  out->append("<div class=\"tops\"><div id=\"").append(letter).append("-invalid\">\n");
  append_worst_sections(out, report, r);
  out->append("</div><div id=\"").append(letter).append("-blank\">\n");
  append_most_blank_sections(out, report, r);
  out->append("</div></div>\n");
}

// The report's totals over every section, beside its facts: values
// counted (one for each section and record, blanks included; race
// summaries left out), the invalid ones among them, and the records that
// hold at least one.
void append_file_totals(std::string* out, int report, const report_model& r, long long invalid_records) {
  // The invalid records come from the caller because they cannot be worked out from the sections:
  // a record with two invalid values adds 2 to the sum here but is one record. The two percentages
  // therefore have different bases, the values counted and the report's records.
  long long values = 0, invalid = 0;
  for (const section_model& s : r.sections)
    if (!is_race_summary(s)) {
      values += s.total;
      invalid += s.invalid;
    }
  out->append("<dl id=\"").append(1, report_kinds[report]).append("-totals\"><dt>Values counted</dt><dd>");
  append_number(out, values);
  out->append("</dd><dt>Invalid values</dt><dd>");
  append_number(out, invalid);
  out->append(" (");
  append_percent(out, invalid, values);
  out->append(" of values counted)</dd><dt>Records with an invalid value</dt><dd>");
  append_number(out, invalid_records);
  out->append(" (");
  append_percent(out, invalid_records, r.records);
  out->append(" of records)</dd></dl>");
}

// The parts of a written report, by their anchor's ending and name.
struct report_part {
  const char* anchor;
  const char* name;
};
std::vector<report_part> find_report_parts(const overview_facts& facts, int report) {
  const report_model* r = facts.reports[report];
  // The same test as in append_report, so that no link is offered to a part that is not written.
  if (!r || !r->written) return {};
  // Listed in the order in which append_report writes the parts, so that the links read like the
  // page. The anchors get the report's letter and a hyphen in front, as in "F-totals".
  const report_part every[] = {{"totals", "Totals"},     {"changes", "Changes"},      {"history", "Over time"},
                               {"invalid", "Invalid"},   {"blank", "Not reported"}, {"sections", "Every section"}};
  // Matches the list above entry by entry. A new part needs a line in both arrays and a higher
  // bound in the loop below, as well as an element with its id.
  const bool shown[] = {true, facts.comparison != nullptr, find_report_trend(facts, report) != nullptr, true, true, true};
  std::vector<report_part> parts;
  for (size_t i = 0; i < 6; ++i)
    if (shown[i]) parts.push_back(every[i]);
  return parts;
}

// Under each report's heading: links to the parts of both reports.
void append_part_links(std::string* out, const overview_facts& facts) {
  out->append("<nav class=\"parts\" aria-label=\"Parts of both reports\">");
  for (int report = 0; report < 2; ++report) {
    const std::string letter(1, report_kinds[report]);
    // The heading link is written without regard to the parts, because the heading exists for a
    // report that was not written too.
    out->append("<span><a href=\"#").append(letter).append("\">").append(report_title(report_kinds[report])).append("</a>");
    std::vector<report_part> parts = find_report_parts(facts, report);
    if (parts.empty()) out->append("(no report)");
    for (const report_part& part : parts)
      out->append("<a href=\"#").append(letter).append("-").append(part.anchor).append("\">").append(part.name).append("</a>");
    out->append("</span>");
  }
  out->append("</nav>\n");
}

// A share then and now: "12.5% → 10.0%"; a side that lacks the row shows
// "–".
void append_shares(std::string* out, const share_change& c, long long total_then, long long total_now) {
  out->append("<td class=\"n\">");
  // Each side is divided by its own total, so a change in the number of records alone does not
  // look like a shift: 50 of 400 then and 60 of 600 now read as 12.5% and 10.0%, although the
  // count grew.
  if (c.where == presence::now_only)
    out->append("\xE2\x80\x93");
  else
    append_percent(out, c.count_then, total_then);
  out->append(" \xE2\x86\x92 ");
  if (c.where == presence::then_only)
    out->append("\xE2\x80\x93");
  else
    append_percent(out, c.count_now, total_now);
  out->append("</td>");
}

// Under the report's facts: the earlier summary's, and the ten sections of
// the largest shift, ties in report order, each linking to its row.
void append_comparison(std::string* out, const summary_comparison& comparison, const report_change* c, int report) {
  out->append("<h3>Since the previous summary</h3>\n");
  // A report found on one side only has nothing to be measured against. As append_report calls
  // this for written reports, the missing side is the earlier one, which the sentence says.
  if (!c || c->where != presence::both) {
    out->append("<p>The previous summary holds no ").append(report == 0 ? "foster care" : "adoption");
    out->append(" report.</p>\n");
    return;
  }
  out->append("<dl><dt>Previous report period</dt><dd>");
  append_text(out, c->report_period_then);
  out->append("</dd><dt>Previous run date</dt><dd>");
  append_text(out, comparison.previous_run_date);
  out->append("</dd><dt>Previous records</dt><dd>");
  append_number(out, c->records_then);
  if (c->has_records_change) out->append(" (change ").append(format_share(c->records_change)).append("%)");
  out->append("</dd></dl>\n");
  // Ordered by the exact shift, so that equal shifts stay in report order.
  std::vector<const section_change*> largest;
  // Sections without a shift, or with one of exactly 0, are left out, so the table may hold fewer
  // than ten rows or give way to a sentence.
  for (const section_change& s : c->sections)
    if (s.has_shift && s.shift.magnitude != 0) largest.push_back(&s);
  std::stable_sort(largest.begin(), largest.end(), [](const section_change* a, const section_change* b) {
    // Strictly greater, so equal shifts count as ties and the stable sort leaves them in place.
    return compare_figures(a->shift, b->shift) > 0;
  });
  if (largest.size() > 10) largest.resize(10);
  out->append("<h4>Largest shift</h4>\n");
  if (largest.empty()) {
    out->append("<p>No section\xE2\x80\x99s shares changed.</p>\n");
  } else {
    out->append(
        "<table class=\"changes\"><thead><tr><th scope=\"col\">Element</th><th scope=\"col\">Title</th>"
        "<th scope=\"col\" class=\"n\">Valid</th><th scope=\"col\" class=\"n\">Not reported</th>"
        "<th scope=\"col\" class=\"n\">Invalid</th><th scope=\"col\" class=\"n\">Shift</th></tr></thead><tbody>\n");
    for (const section_change* s : largest) {
      // The totals are put together from the three groups, which makes the three shares on each
      // side parts of the same whole. A group absent on one side still needs the right total for
      // the others.
      long long total_then = s->valid.count_then + s->not_reported.count_then + s->invalid.count_then;
      long long total_now = s->valid.count_now + s->not_reported.count_now + s->invalid.count_now;
      out->append("<tr><td><a href=\"#").append(row_id(report, s->label, s->race_summary)).append("\">");
      append_text(out, s->label);
      out->append("</a></td><td>");
      append_html_text(out, s->title, overview_title_limit);
      out->append("</td>");
      append_shares(out, s->valid, total_then, total_now);
      append_shares(out, s->not_reported, total_then, total_now);
      append_shares(out, s->invalid, total_then, total_now);
      out->append("<td class=\"n\">").append(format_share(s->shift)).append("</td></tr>\n");
    }
    out->append("</tbody></table>\n");
  }
  // These sections have no row in this run, so they are named as plain text and not linked.
  std::vector<const section_change*> gone;
  for (const section_change& s : c->sections)
    if (s.where == presence::then_only) gone.push_back(&s);
  if (!gone.empty()) {
    out->append("<p>Sections of the previous summary that this run does not have:");
    for (const section_change* s : gone) {
      out->append(" ");
      append_text(out, s->label);
    }
    out->append(".</p>\n");
  }
}

void append_report(std::string* out, const overview_facts& facts, int report, const section_marks& marks) {
  const report_model* r = facts.reports[report];
  // The heading and the part links come before the test for a written report, so that the anchor
  // of the letter alone is there in both cases.
  out->append("<section aria-labelledby=\"").append(1, report_kinds[report]).append("\">\n<h2 id=\"");
  out->append(1, report_kinds[report]).append("\">").append(report_title(report_kinds[report])).append(" report</h2>\n");
  append_part_links(out, facts);
  if (!r || !r->written) {
    out->append("<p>The input file holds no ").append(report == 0 ? "foster care" : "adoption");
    out->append(" section; no report was written.</p>\n");
    // Shadowed by nothing in the facts of this run: only the comparison can tell that the earlier
    // summary had this report, and the sentence is added just when it did.
    const report_change* gone =
        facts.comparison ? find_report_change(*facts.comparison, report_kinds[report]) : nullptr;
    if (gone && gone->where == presence::then_only) {
      out->append("<p>The previous summary holds ").append(report == 0 ? "a foster care" : "an adoption");
      out->append(" report of ");
      append_number(out, gone->records_then);
      out->append(" records (report period ");
      append_text(out, gone->report_period_then);
      out->append(").</p>\n");
    }
    out->append("</section>\n");
    return;
  }
  out->append("<div class=\"facts\"><dl><dt>Report file</dt><dd>");
  append_text(out, facts.report_names[report]);
  out->append("</dd><dt>State</dt><dd>");
  append_text(out, r->state);
  out->append("</dd><dt>Report period</dt><dd>");
  append_text(out, r->report_period);
  out->append("</dd><dt>Records</dt><dd>");
  append_number(out, r->records);
  out->append("</dd></dl>");
  append_file_totals(out, report, *r, facts.invalid_records[report]);
  out->append("</div>\n");
  // Null has two causes, no comparison at all or none for this report, so the code below tests
  // facts.comparison to decide on the part and the column, and hands compared on as it is.
  const report_change* compared =
      facts.comparison ? find_report_change(*facts.comparison, report_kinds[report]) : nullptr;
  if (facts.comparison) {
    out->append("<div id=\"").append(1, report_kinds[report]).append("-changes\">\n");
    append_comparison(out, *facts.comparison, compared, report);
    out->append("</div>\n");
  }
  const report_trend* trend = find_report_trend(facts, report);
  // The prefix, "F-" for instance, keeps the ids of the two reports apart on the one page.
  if (trend) append_history_part(out, *trend, std::string(1, report_kinds[report]) + "-");
  append_top_tables(out, report, *r);
  out->append("<h3 id=\"").append(1, report_kinds[report]).append("-sections\">Every section</h3>\n");
  out->append(
      "<table class=\"sections\"><thead><tr><th scope=\"col\">Element</th>"
      "<th scope=\"col\">Title</th><th scope=\"col\">Valid / not reported / invalid</th>"
      "<th scope=\"col\" class=\"n\">Valid</th><th scope=\"col\" class=\"n\">Not reported</th>"
      "<th scope=\"col\" class=\"n\">Invalid</th><th scope=\"col\" class=\"n\">Total</th>");
  // This condition and the next must stay the same as those that append_section_row gets, or the
  // headings and the cells no longer line up.
  if (facts.comparison) out->append("<th scope=\"col\" class=\"n\">Shift</th>");
  if (trend) out->append("<th scope=\"col\" class=\"n\">Invalid, first \xE2\x86\x92 last period</th>");
  out->append("</tr></thead><tbody>\n");
  for (const section_model& s : r->sections)
    append_section_row(out, report, s, compared, facts.comparison != nullptr, marks, trend);
  out->append("</tbody></table>\n</section>\n");
}

void append_key(std::string* out) {
  out->append("<p class=\"key\">");
  // The class names are those used by append_bar, so the key takes its colours from the same style
  // rules as the bars.
  static const char* const parts[3][2] = {{"ok", "Valid"}, {"nr", "Not reported"}, {"bad", "Invalid"}};
  for (const auto& part : parts) {
    out->append("<svg class=\"key\" viewBox=\"0 0 10 10\" aria-hidden=\"true\"><rect class=\"");
    out->append(part[0]).append("\" width=\"10\" height=\"10\"/></svg> ").append(part[1]).append(" &#160; ");
  }
  out->append("</p>\n");
}


}  // namespace

void append_html_text(std::string* out, std::string_view text, size_t limit) {
  size_t written = 0;
  for (size_t i = 0; i < text.size(); ++written) {
    // The limit is tested before a further character is read, so the ellipsis appears only when
    // something is cut: with a limit of 3, "abc" stays whole and "abcd" becomes "abc" and the
    // ellipsis. The count is of input characters, so an ampersand counts as one and its reference
    // is never cut in two.
    if (written == limit) {
      out->append("\xE2\x80\xA6");  // U+2026, the ellipsis
      return;
    }
    // read_character moves i past what it read; the loop has no other step forward.
    append_character(out, read_character(text, &i));
  }
}

std::string build_overview_page(const overview_facts& facts) {
  std::string out;
  out.reserve(64 * 1024);
  out.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  out.append("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Overview of ");
  append_text(&out, facts.input_name);
  out.append("</title>\n<style>").append(page_style);
  // The extra styles are added only with the parts that use them, before the style element is
  // closed below.
  if (facts.judged) out.append(verdict_style);
  if (facts.trend) out.append(history_style);
  out.append("</style>\n</head>\n<body>\n");
  out.append("<header>\n<h1>Frequencies overview</h1>\n<dl><dt>Input file</dt><dd>");
  append_text(&out, facts.input_name);
  out.append("</dd><dt>Run date</dt><dd>");
  append_text(&out, facts.run_date);
  out.append("</dd>");
  if (!facts.invalid_list_name.empty()) {
    out.append("<dt>Invalid values</dt><dd>each one with its line in ");
    append_text(&out, facts.invalid_list_name);
    out.append("</dd>");
  }
  if (!facts.tables_name.empty()) {
    out.append("<dt>Frequency tables</dt><dd>");
    append_text(&out, facts.tables_name);
    out.append("</dd>");
  }
  out.append("</dl>\n</header>\n<main>\n");
  if (facts.judged) append_verdict(&out, *facts.judged, facts.rules_name);
  append_key(&out);
  out.append(
      "<p class=\"note\">Each bar splits the records of one report section into those with a valid value, "
      "those that left the element blank and those with an invalid value; percentages are of all records "
      "of the section. A part that is not empty is drawn at least 0.4% wide. In a race summary, valid "
      "counts the records that set one or more race flags. Values counted: one per section and record, "
      "blanks included, race summaries left out.</p>\n");
  if (facts.comparison) {
    out.append("<p class=\"note\">Compared with the summary of ");
    append_text(&out, facts.comparison->previous_input_name);
    out.append(" (run ");
    append_text(&out, facts.comparison->previous_run_date);
    out.append("). A section\xE2\x80\x99s shift, in percentage points, is half the sum of the changes of the "
               "shares of all its rows (each value, not reported, and all invalid values as one): the share of "
               "records that would have to change their value to turn the previous distribution into this one. "
               "Race summaries have none.</p>\n");
  }
  // Found once for both reports, since the keys begin with the report's letter. Without a verdict
  // the map is empty and no row is marked.
  const section_marks marks = find_section_marks(facts.judged);
  for (int report = 0; report < 2; ++report) append_report(&out, facts, report, marks);
  out.append("</main>\n</body>\n</html>\n");
  return out;
}

bool write_overview_page(whole_output& page, const overview_facts& facts) {
  // An overview that was not asked for counts as a success, and the short circuit then skips
  // building the page as well.
  return !page.open || write_whole_output(page, build_overview_page(facts));
}
