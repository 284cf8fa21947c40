#include "output/trend.h"

#include <cstdio>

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

bool open_trend_file(trend_file& trend, const std::string& name) {
  if (!open_output_file(trend.file, name, in_place_emptied::at_first_write)) return false;
  trend.open = true;
  return true;
}

bool write_trend_file(trend_file& trend, const history_trend& figures) {
  if (!trend.open) return true;
  write_output_text(trend.file, build_trend_text(figures));
  return std::fflush(trend.file.stream) == 0 && !std::ferror(trend.file.stream);
}

output_file* find_trend_file(trend_file& trend) { return trend.open ? &trend.file : nullptr; }

void close_trend_file(trend_file& trend) {
  if (!trend.open) return;
  trend.open = false;
  discard_output_file(trend.file);
}
