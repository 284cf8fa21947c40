/*
 * Flattens nested report, section and period figures into one CSV text, built whole in memory and
 * written in a single call; with no open file it is not built at all.
 */
#include "output/trend.h"

#include "format/report_kind.h"
#include "text/csv.h"

std::string build_trend_text(const history_trend& trend) {
  std::string out;
  append_csv_row(&out, {"report", "period", "report_period", "records", "element", "title", "total",
                        "not_reported", "invalid", "not_reported_share", "invalid_share"});
  for (const report_trend& r : trend.reports) {
    std::string_view report = report_title(r.kind);
    for (const section_trend& s : r.sections) {
      for (size_t i = 0; i < s.points.size(); ++i) {
        const trend_point& p = s.points[i];
        // Absent points leave a gap in the numbering: with only the second of three absent, the
        // rows carry periods 1 and 3. The same index reads periods and records, so both must reach
        // as far.
        if (!p.present) continue;
        append_csv_row(&out, {report, std::to_string(i + 1), r.periods[i], std::to_string(r.records[i]), s.label,
                              s.title, std::to_string(p.total), std::to_string(p.not_reported),
                              std::to_string(p.invalid), format_share(p.not_reported_share),
                              format_share(p.invalid_share)});
      }
    }
  }
  return out;
}

bool write_trend_file(whole_output& trend, const history_trend& figures) {
  return !trend.open || write_whole_output(trend, build_trend_text(figures));
}
