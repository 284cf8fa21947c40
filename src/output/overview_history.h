// The overview page's part of the history (--history): each report's record
// count and shares of invalid and blank values over the periods as small
// line charts (inline SVG, each with its table beside it), the sections
// whose shares rose and fell the most, and each section's sparkline of its
// invalid share. Only a page with a history shows any of it.
#pragma once

#include <string>

#include "judge/history.h"

// The style the history's parts add to the page's.
extern const char history_style[];

// "Over the last N periods" for one report (0 foster care, 1 adoption),
// under the anchor "F-history"; `row_prefix` starts each section row's
// anchor ("F-").
void append_history_part(std::string* out, const report_trend& trend, const std::string& row_prefix);

// A section row's cell: the sparkline of its invalid share over the
// periods with its first and last figures; empty when the section has no
// trend or only one period.
void append_sparkline_cell(std::string* out, const section_trend* trend);
