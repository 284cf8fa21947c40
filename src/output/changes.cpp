/*
 * Flattens a finished comparison into CSV rows of eleven columns, without working out any figure
 * of its own. Reports are walked in the order the comparison holds them: a records row first, then
 * for each section its three totals, its value rows and its shift. The text is gathered whole in
 * one string and written afterwards; when no output is open it is not even built.
 */
#include "output/changes.h"


#include "text/csv.h"
#include "format/report_kind.h"

namespace {


std::string count_text(bool present, long long count) { return present ? std::to_string(count) : std::string(); }

// The count, share and change columns of a row.
void append_figures(std::string* out, std::string_view report, const section_change& s, std::string_view row,
                    std::string_view value, std::string_view label, const share_change& f) {
  // A side that lacks the row gets empty cells, not zeros: with now_only, count_then and
  // share_then stay blank, so a new row differs from one that was counted 0 times before.
  bool then = f.where != presence::now_only;
  bool now = f.where != presence::then_only;
  append_csv_row(out, {report, s.label, s.title, row, value, label, count_text(then, f.count_then),
                       count_text(now, f.count_now), then ? format_share(f.share_then) : std::string(),
                       now ? format_share(f.share_now) : std::string(),
                       f.has_change ? format_share(f.change) : std::string()});
}

void append_section(std::string* out, std::string_view report, const section_change& s) {
  append_figures(out, report, s, "valid", "", "", s.valid);
  append_figures(out, report, s, "not reported", "", "", s.not_reported);
  append_figures(out, report, s, "invalid", "", "", s.invalid);
  for (const row_change& r : s.rows) append_figures(out, report, s, table_row_name(r.kind), r.value, r.label, r.figures);
  // Six empty cells keep the shift in the eleventh column, under "change".
  append_csv_row(out, {report, s.label, s.title, "shift", "", "", "", "", "", "",
                       s.has_shift ? format_share(s.shift) : std::string()});
}

}  // namespace

std::string build_changes_text(const summary_comparison& comparison) {
  std::string out;
  append_csv_row(&out, {"report", "element", "title", "row", "value", "label", "count_then", "count_now",
                        "share_then", "share_now", "change"});
  for (const report_change& r : comparison.reports) {
    std::string_view report = report_title(r.kind);
    append_csv_row(&out, {report, "", "", "records", "", "", count_text(r.where != presence::now_only, r.records_then),
                          count_text(r.where != presence::then_only, r.records_now), "", "",
                          r.has_records_change ? format_share(r.records_change) : std::string()});
    for (const section_change& s : r.sections) append_section(&out, report, s);
  }
  return out;
}

bool write_changes_file(whole_output& changes, const summary_comparison& comparison) {
  return !changes.open || write_whole_output(changes, build_changes_text(comparison));
}
