// Figures worked out exactly from counts: shares, changes and shifts are
// fractions of whole numbers, compared and rounded as fractions, so that a
// figure on an exact half rounds as it should and equal figures compare
// equal. Every output but the reports (which keep their own single
// precision) shows its figures through format_figure.
#pragma once

#include <string>

__extension__ typedef unsigned __int128 wide_count;

// A signed fraction: magnitude / denominator, the denominator above 0.
// Counts up to 2^53 keep every product the comparison makes far below
// 2^128.
struct exact_figure {
  bool negative = false;
  wide_count magnitude = 0;
  wide_count denominator = 1;
};

// part x 100 / whole: a share in percent; 0 when whole is 0.
exact_figure make_percent(long long part, long long whole);

// A share now less the share then, in percentage points, each share
// part / whole x 100 (0 when its whole is 0).
exact_figure make_share_change(long long part_then, long long whole_then, long long part_now, long long whole_now);

// Half the sum of the absolute changes of the rows' shares, in percentage
// points: the share of records that would have to change their value to
// turn the distribution then into the one now. `parts_then[i]` and
// `parts_now[i]` are one row's counts; both wholes are above 0.
struct shift_sum {
  long long whole_then = 0;
  long long whole_now = 0;
  wide_count differences = 0;  // sum of |part_now x whole_then - part_then x whole_now|
};
void add_to_shift(shift_sum& sum, long long part_then, long long part_now);
exact_figure find_shift(const shift_sum& sum);

// -1, 0 or 1 as a is below, equal to or above b.
int compare_figures(const exact_figure& a, const exact_figure& b);

// The figure with `decimals` decimals, rounded half away from zero; a
// figure that rounds to zero has no minus sign ("0.00").
std::string format_figure(const exact_figure& figure, int decimals);

// The figure rounded as format_figure rounds it, as the nearest double (for
// a JSON number: 5.63 is written "5.63").
double find_rounded_number(const exact_figure& figure, int decimals);
