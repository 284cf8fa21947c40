/*
 * Turns one report's trend into HTML and inline SVG, appended to the caller's string. The history
 * part first reduces the trend to one chart point per period, then draws each row of points
 * against a rounded scale with a table of the same figures beside it, and ends with the sections
 * that moved the most. The sparkline cell is a separate entry, used once per section row, and
 * shares only the point and coordinate helpers. Figures stay exact for sorting and printing and
 * become doubles only to place lines. Nothing is kept between calls.
 */
#include "output/overview_history.h"

#include <algorithm>
#include <vector>

#include "output/overview.h"

namespace {

// The chart's area in viewBox units, inside a margin for the axis texts.
constexpr int chart_width = 320;
constexpr int chart_height = 120;
// With these margins the drawing area is 320 - 44 - 30 = 246 units wide and 120 - 10 - 24 = 86
// high. append_chart writes the left and top edges of the axes, and the places of the scale texts,
// as plain numbers in its markup, so a new left or top margin has to be changed there too.
constexpr int chart_left = 44;
constexpr int chart_right = 30;
constexpr int chart_top = 10;
constexpr int chart_bottom = 24;

// One line of a chart: each period's figure, exact for the table and as a
// number for the drawing; `present` false where the period has none.
struct chart_point {
  // When false, the line skips the period and the table shows a dash, so neither figure nor text
  // is read for the page.
  bool present = false;
  exact_figure figure;
  std::string text;  // as the table shows it
};

// The sign is kept apart from the magnitude and put back here. Use the result for drawing only:
// ordering goes through compare_figures, which takes the exact figures.
double figure_value(const exact_figure& f) {
  double v = static_cast<double>(f.magnitude) / static_cast<double>(f.denominator);
  return f.negative ? -v : v;
}

// The top of the chart's scale: a round number at or above the largest figure.
double find_scale_top(const std::vector<chart_point>& points) {
  // Starting from 0 means that no present point, or only zeros, leaves the scale at 1, so the
  // division by the top in append_chart_line never meets a zero.
  double largest = 0;
  for (const chart_point& p : points)
    if (p.present) largest = std::max(largest, figure_value(p.figure));
  double top = 1;
  // Climbs 1, 2, 5, 10, 20, 50 and so on. For 37: 1, 2 and 5 are too small, top becomes 10, 20 is
  // still too small, and 50 is returned. A largest figure of 0.4 keeps the scale at 1.
  while (top < largest) {
    if (top * 2 >= largest) return top * 2;
    if (top * 5 >= largest) return top * 5;
    top *= 10;
  }
  return top;
}

// A coordinate with one decimal (the drawing's own precision), written
// from whole tenths.
std::string write_coordinate(double v) {
  // Rounds half away from zero before the cast cuts the rest: 12.34 gives 123 and "12.3", -2.56
  // gives -26 and "-2.6". The sign is taken from the rounded tenths, so -0.04 becomes "0.0"
  // without a minus. Building the text from whole numbers keeps the decimal sign a point in every
  // locale, as SVG requires.
  const long long tenths = static_cast<long long>(v * 10 + (v < 0 ? -0.5 : 0.5));
  const long long magnitude = tenths < 0 ? -tenths : tenths;
  std::string text;
  if (tenths < 0) text.push_back('-');
  text.append(std::to_string(magnitude / 10)).append(1, '.').append(std::to_string(magnitude % 10));
  return text;
}

// "x,y" after the points before it, a space between.
void append_point(std::string* line, const std::string& x, const std::string& y) {
  if (!line->empty()) line->push_back(' ');
  line->append(x).append(1, ',').append(y);
}

// The polyline and a square marker at each present point (black on white,
// so that it reads in grey print).
void append_chart_line(std::string* out, const std::vector<chart_point>& points, double top) {
  const int inner_w = chart_width - chart_left - chart_right, inner_h = chart_height - chart_top - chart_bottom;
  // A single period has no gaps to divide by, so its step is 0 and its point sits on the left
  // axis. With 13 periods the step is 246 / 12 = 20.5 units.
  const double step = points.size() > 1 ? static_cast<double>(inner_w) / static_cast<double>(points.size() - 1) : 0;
  std::string line;
  std::string marks;
  for (size_t i = 0; i < points.size(); ++i) {
    // A missing period still takes up its place, because x is worked out from i. The polyline then
    // runs straight from the point before the gap to the one after it.
    if (!points[i].present) continue;
    const std::string x = write_coordinate(chart_left + step * static_cast<double>(i));
    // SVG's y grows downwards, so the figure is taken off the baseline at 10 + 86 = 96. A figure
    // of 25 under a top of 50 lands at 96 - 43 = 53.0.
    const std::string y = write_coordinate(chart_top + inner_h - inner_h * figure_value(points[i].figure) / top);
    append_point(&line, x, y);
    // A rect is placed by its top left corner; the shift by half its size centres the marker on
    // the point.
    marks += "<rect class=\"pt\" x=\"" + x + "\" y=\"" + y + "\" width=\"5\" height=\"5\" transform=\"translate(-2.5 -2.5)\"/>";
  }
  // The markers follow the polyline because SVG paints later elements on top.
  out->append("<polyline class=\"ln\" points=\"").append(line).append("\"/>").append(marks);
}

// A line chart of one figure over the periods, and beside it the same
// figures as a table for screen readers and for reading exactly.
void append_chart(std::string* out, const std::string& id, const char* title, const char* unit,
                  const report_trend& trend, const std::vector<chart_point>& points) {
  const double top = find_scale_top(points);
  const int bottom = chart_height - chart_bottom;
  // The id, title and unit go in without escaping, so they must already be fit for HTML text and
  // attributes. Period names come from the data and go through append_html_text.
  out->append("<figure class=\"chart\" id=\"").append(id).append("\"><figcaption>").append(title).append("</figcaption>");
  out->append("<div class=\"pair\"><svg class=\"line\" viewBox=\"0 0 ").append(std::to_string(chart_width)).append(" ");
  out->append(std::to_string(chart_height)).append("\" role=\"img\" aria-label=\"").append(title);
  out->append(": line chart; the table beside it holds its figures\">");
  out->append("<line class=\"ax\" x1=\"44\" y1=\"10\" x2=\"44\" y2=\"").append(std::to_string(bottom));
  out->append("\"/><line class=\"ax\" x1=\"44\" y1=\"").append(std::to_string(bottom)).append("\" x2=\"").append(std::to_string(chart_width - chart_right)).append("\" y2=\"");
  out->append(std::to_string(bottom)).append("\"/>");
  // The scale top is a whole number, so the hundredths are exact: 50 becomes 5000 / 100 and is
  // printed with no decimals.
  out->append("<text x=\"40\" y=\"14\" text-anchor=\"end\">").append(format_figure({false, static_cast<wide_count>(top * 100), 100}, 0));
  out->append(unit).append("</text><text x=\"40\" y=\"").append(std::to_string(bottom)).append("\" text-anchor=\"end\">0</text>");
  append_chart_line(out, points, top);
  const size_t n = trend.periods.size();
  // Beyond six periods only every second one is named, to keep the texts apart: seven periods name
  // the 1st, 3rd, 5th and 7th, eight name the same four. The x formula has to match the one in
  // append_chart_line, or names and points drift apart.
  for (size_t i = 0; i < n; i += n > 6 ? 2 : 1) {
    const double x = chart_left + (n > 1 ? (chart_width - chart_left - chart_right) * static_cast<double>(i) / static_cast<double>(n - 1) : 0);
    out->append("<text x=\"").append(write_coordinate(x)).append("\" y=\"").append(std::to_string(chart_height - 6));
    out->append("\" text-anchor=\"middle\">");
    // Cut to 12 characters to fit under the axis; the table below gives the name at its far longer
    // limit.
    append_html_text(out, trend.periods[i], 12);
    out->append("</text>");
  }
  out->append("</svg><table class=\"figs\"><thead><tr><th scope=\"col\">Period</th><th scope=\"col\" class=\"n\">");
  out->append(title).append("</th></tr></thead><tbody>");
  // Points are read by the period's index, so the caller must pass exactly one point per period,
  // absent ones included.
  for (size_t i = 0; i < n; ++i) {
    out->append("<tr><th scope=\"row\">");
    append_html_text(out, trend.periods[i], overview_name_limit);
    out->append("</th><td class=\"n\">").append(points[i].present ? points[i].text : "\xE2\x80\x93").append("</td></tr>");
  }
  out->append("</tbody></table></div></figure>\n");
}

// Each period's share of `count` among the values counted (every section
// but the race summaries, one value per record).
std::vector<chart_point> find_report_shares(const report_trend& t, long long trend_point::*count) {
  std::vector<chart_point> points(t.periods.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // Counts are pooled before dividing, so large sections weigh more than small ones: 3 of 100
    // and 5 of 300 give 8 of 400, 2.00%, not the mean of the two shares. No section is filtered by
    // kind here, so leaving out the race summaries rests on t.sections not holding them.
    long long part = 0, whole = 0;
    for (const section_trend& s : t.sections) {
      // A section the period lacks adds to neither part nor whole, so it does not pull the share
      // down.
      if (!s.points[i].present) continue;
      part += s.points[i].*count;
      whole += s.points[i].total;
    }
    points[i].present = t.present[i];
    points[i].figure = make_percent(part, whole);
    points[i].text = format_figure(points[i].figure, 2) + "%";
  }
  return points;
}

// Record counts as figures over a denominator of 1, so that the same chart code draws them. The
// count is read for absent periods too, so t.records needs an entry for every period.
std::vector<chart_point> find_record_points(const report_trend& t) {
  std::vector<chart_point> points(t.periods.size());
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].present = t.present[i];
    points[i].figure = {false, static_cast<wide_count>(t.records[i]), 1};
    points[i].text = std::to_string(t.records[i]);
  }
  return points;
}

// The five sections whose rise (of the invalid or the blank share) is the
// largest, `rising`, or the most below zero; ties in report order.
std::vector<const section_trend*> find_moves(const report_trend& t, exact_figure section_trend::*rise, bool rising) {
  // These point into t.sections, so the trend must outlive the result and stay unchanged while it
  // is used.
  std::vector<const section_trend*> moved;
  // Sections that did not move are left out, as are those that moved the other way, so a list can
  // hold fewer than five or none.
  for (const section_trend& s : t.sections)
    if (s.has_rise && (s.*rise).magnitude != 0 && (s.*rise).negative != rising) moved.push_back(&s);
  // The exact figures are compared, so shares that look equal at two decimals are still ordered.
  // For falls the most negative comes first.
  std::stable_sort(moved.begin(), moved.end(), [rise, rising](const section_trend* a, const section_trend* b) {
    const int c = compare_figures(a->*rise, b->*rise);
    return rising ? c > 0 : c < 0;
  });
  if (moved.size() > 5) moved.resize(5);
  return moved;
}

// The first present point of a section.
const trend_point& first_point(const section_trend& s) {
  // The section must have at least one point: when none is present the first is returned, and an
  // empty vector has no first.
  for (const trend_point& p : s.points)
    if (p.present) return p;
  return s.points.front();
}

// One box of the "rose" and "fell" lists. `rise` picks and orders the sections while `share` gives
// the two figures shown, so they must belong together, as invalid_rise with invalid_share;
// otherwise the last column is not the difference of the shares beside it.
void append_moves(std::string* out, const report_trend& t, const std::string& row_prefix, const char* heading,
                  exact_figure section_trend::*rise, exact_figure trend_point::*share, bool rising) {
  std::vector<const section_trend*> moved = find_moves(t, rise, rising);
  out->append("<div><h4>").append(heading).append("</h4>\n");
  if (moved.empty()) {
    out->append("<p>None.</p></div>\n");
    return;
  }
  out->append("<table class=\"moves\"><thead><tr><th scope=\"col\">Element</th><th scope=\"col\">Title</th>"
              "<th scope=\"col\" class=\"n\">First \xE2\x86\x92 last</th><th scope=\"col\" class=\"n\">Points</th>"
              "</tr></thead><tbody>\n");
  for (const section_trend* s : moved) {
    out->append("<tr><td><a href=\"#").append(row_prefix).append(s->label).append("\">");
    append_html_text(out, s->label, overview_name_limit);
    out->append("</a></td><td>");
    append_html_text(out, s->title, overview_title_limit);
    out->append("</td><td class=\"n\">").append(format_figure(first_point(*s).*share, 2)).append("% \xE2\x86\x92 ");
    // The last point is read without testing `present`, which relies on has_rise being set only
    // for sections the last period holds. A row from 1.20% to 3.45% shows 2.25 points.
    out->append(format_figure(s->points.back().*share, 2)).append("%</td><td class=\"n\">");
    out->append(format_figure(s->*rise, 2)).append("</td></tr>\n");
  }
  out->append("</tbody></table></div>\n");
}

}  // namespace

// The header's extern declaration gives this const array external linkage, so the include has to
// stay. The class names must match those written in the markup, and the line chart's 320 by 120
// pixels match its viewBox, making one unit one pixel.
const char history_style[] =
    "div.charts{display:flex;flex-wrap:wrap;gap:.5em 1.5em}figure.chart{margin:.3em 0}"
    "figure.chart figcaption{font-weight:bold;font-size:.9em}div.pair{display:flex;gap:1em;align-items:flex-start}"
    "svg.line{width:320px;height:120px;font-size:10px}svg.line text{fill:#222}"
    ".ax{stroke:#888;stroke-width:1}.ln{fill:none;stroke:#000;stroke-width:2}.pt{fill:#000}"
    "table.figs{width:auto;font-size:.8em}svg.spark{width:60px;height:14px;vertical-align:middle;margin-right:.4em}"
    "svg.spark polyline{fill:none;stroke:#222;stroke-width:1.5}td.sp{white-space:nowrap}";

void append_history_part(std::string* out, const report_trend& trend, const std::string& row_prefix) {
  const std::string n = std::to_string(trend.periods.size());
  out->append("<div id=\"").append(row_prefix).append("history\">\n<h3>Over the last ").append(n);
  out->append(" periods</h3>\n<div class=\"charts\">\n");
  append_chart(out, row_prefix + "history-records", "Records", "", trend, find_record_points(trend));
  // The pointer to member chooses which count is summed, so one function serves both share charts.
  append_chart(out, row_prefix + "history-invalid", "Invalid share of values", "%", trend,
               find_report_shares(trend, &trend_point::invalid));
  append_chart(out, row_prefix + "history-blank", "Not reported share of values", "%", trend,
               find_report_shares(trend, &trend_point::not_reported));
  out->append("</div>\n<p class=\"note\">Shares are of the values counted (one per section and record, race "
              "summaries left out); a section\xE2\x80\x99s change is its share in the last period less its share in "
              "the first period that has it, in percentage points.</p>\n<div class=\"tops\">\n");
  append_moves(out, trend, row_prefix, "Invalid share rose the most", &section_trend::invalid_rise,
               &trend_point::invalid_share, true);
  append_moves(out, trend, row_prefix, "Invalid share fell the most", &section_trend::invalid_rise,
               &trend_point::invalid_share, false);
  append_moves(out, trend, row_prefix, "Not reported share rose the most", &section_trend::not_reported_rise,
               &trend_point::not_reported_share, true);
  append_moves(out, trend, row_prefix, "Not reported share fell the most", &section_trend::not_reported_rise,
               &trend_point::not_reported_share, false);
  out->append("</div>\n</div>\n");
}

// The cell itself is written even when it stays empty, so the row keeps its number of columns.
void append_sparkline_cell(std::string* out, const section_trend* trend) {
  out->append("<td class=\"n sp\">");
  if (trend && trend->has_rise) {
    std::vector<chart_point> points(trend->points.size());
    // The scale is the section's own largest share, so the sparkline shows the shape of a change,
    // and heights in different rows cannot be compared.
    double top = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      points[i].present = trend->points[i].present;
      points[i].figure = trend->points[i].invalid_share;
      if (points[i].present) top = std::max(top, figure_value(points[i].figure));
    }
    std::string line;
    // The line runs from x 1 to 59, a unit inside each edge: three periods give a step of 29 and x
    // of 1, 30 and 59. The division needs at least two points, which the has_rise test must
    // ensure.
    const double step = 58.0 / static_cast<double>(points.size() - 1);
    for (size_t i = 0; i < points.size(); ++i) {
      if (!points[i].present) continue;
      // Zero lies at 13 and the largest share at 1; half of the largest gives 13 - 6 = 7. When all
      // shares are zero the line lies flat at 13 and nothing is divided by zero.
      const double y = top > 0 ? 13 - 12 * figure_value(points[i].figure) / top : 13;
      append_point(&line, write_coordinate(1 + step * static_cast<double>(i)), write_coordinate(y));
    }
    // Hidden from screen readers because the first and last figures follow as text.
    out->append("<svg class=\"spark\" viewBox=\"0 0 60 14\" aria-hidden=\"true\"><polyline points=\"").append(line);
    out->append("\"/></svg>").append(format_figure(first_point(*trend).invalid_share, 2)).append("% \xE2\x86\x92 ");
    out->append(format_figure(trend->points.back().invalid_share, 2)).append("%");
  }
  out->append("</td>");
}
