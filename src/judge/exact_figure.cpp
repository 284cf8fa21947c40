#include "judge/exact_figure.h"

#include <algorithm>
#include <utility>

namespace {

wide_count wide(long long n) { return static_cast<wide_count>(n < 0 ? 0 : n); }

// |a - b| and whether a is below b.
exact_figure make_difference(wide_count a, wide_count b, wide_count denominator) {
  exact_figure f;
  f.negative = a < b;
  f.magnitude = a < b ? b - a : a - b;
  f.denominator = denominator;
  return f;
}

// Compares two fractions of whole numbers without forming their cross
// products, which could pass 2^128: by their whole parts, then by the
// reciprocals of what remains, as Euclid's algorithm steps.
int compare_magnitudes(wide_count a, wide_count a_den, wide_count b, wide_count b_den) {
  int sign = 1;
  for (;;) {
    const wide_count qa = a / a_den, qb = b / b_den;
    if (qa != qb) return qa < qb ? -sign : sign;
    const wide_count ra = a % a_den, rb = b % b_den;
    if (ra == 0 || rb == 0) return ra == rb ? 0 : ra == 0 ? -sign : sign;
    // ra / a_den against rb / b_den is b_den / rb against a_den / ra.
    a = std::exchange(a_den, ra);
    b = std::exchange(b_den, rb);
    sign = -sign;
  }
}

void append_wide(std::string* out, wide_count n) {
  char digits[40];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  while (count > 0) out->push_back(digits[--count]);
}

// The figure in units of 10^-decimals, rounded half away from zero, without
// its sign.
wide_count round_to_units(const exact_figure& figure, int decimals) {
  // The whole part, then each decimal by long division; the remainder
  // decides the last one, a half rounding away from zero.
  const wide_count den = figure.denominator == 0 ? 1 : figure.denominator;
  wide_count scaled = figure.magnitude / den;
  wide_count rest = figure.magnitude % den;
  for (int i = 0; i < decimals; ++i) {
    rest *= 10;
    scaled = scaled * 10 + rest / den;
    rest %= den;
  }
  if (rest >= den - rest) ++scaled;
  return scaled;
}

}  // namespace

exact_figure make_percent(long long part, long long whole) {
  exact_figure f;
  if (whole <= 0) return f;
  f.magnitude = wide(part) * 100;
  f.denominator = wide(whole);
  return f;
}

exact_figure make_share_change(long long part_then, long long whole_then, long long part_now, long long whole_now) {
  if (whole_then <= 0 && whole_now <= 0) return exact_figure{};
  if (whole_then <= 0) return make_percent(part_now, whole_now);
  if (whole_now <= 0) {
    exact_figure f = make_percent(part_then, whole_then);
    f.negative = f.magnitude != 0;
    return f;
  }
  return make_difference(wide(part_now) * wide(whole_then) * 100, wide(part_then) * wide(whole_now) * 100,
                         wide(whole_then) * wide(whole_now));
}

void add_to_shift(shift_sum& sum, long long part_then, long long part_now) {
  const wide_count now = wide(part_now) * wide(sum.whole_then);
  const wide_count then = wide(part_then) * wide(sum.whole_now);
  sum.differences += now < then ? then - now : now - then;
}

exact_figure find_shift(const shift_sum& sum) {
  exact_figure f;
  if (sum.whole_then <= 0 || sum.whole_now <= 0) return f;
  f.magnitude = sum.differences * 50;
  f.denominator = wide(sum.whole_then) * wide(sum.whole_now);
  return f;
}

int compare_figures(const exact_figure& a, const exact_figure& b) {
  const bool a_below_zero = a.negative && a.magnitude != 0;
  const bool b_below_zero = b.negative && b.magnitude != 0;
  if (a_below_zero != b_below_zero) return a_below_zero ? -1 : 1;
  const int order = compare_magnitudes(a.magnitude, a.denominator, b.magnitude, b.denominator);
  return a_below_zero ? -order : order;
}

std::string format_figure(const exact_figure& figure, int decimals) {
  wide_count scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const wide_count scaled = round_to_units(figure, decimals);
  std::string text;
  if (figure.negative && scaled != 0) text.push_back('-');
  append_wide(&text, scaled / scale);
  if (decimals > 0) {
    text.push_back('.');
    std::string fraction;
    append_wide(&fraction, scaled % scale);
    text.append(static_cast<size_t>(decimals) - std::min(fraction.size(), static_cast<size_t>(decimals)), '0');
    text.append(fraction);
  }
  return text;
}

double find_rounded_number(const exact_figure& figure, int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double number = static_cast<double>(round_to_units(figure, decimals)) / scale;
  return figure.negative && number != 0 ? -number : number;
}
