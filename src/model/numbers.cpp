#include "model/numbers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

// A finite, non-negative number rounded to some decimals: its kept digits,
// most significant first, of which `point` stand before the decimal point
// (none or fewer when the number is below 1; no digits for 0).
struct rounded_digits {
  std::string mantissa;
  int point = 0;
};

// A number that lies well away from a half of its last place rounds to the
// same digits whether or not it is first rounded to 17 digits: the 17-digit
// rounding and the product below move it by less than 1e-10 of that place.
// True, with the units of the last place, for such a number.
bool round_directly(double v, int places, long long* units) {
  if (places > 2 || v >= 1e4) return false;
  const double t = v * (places == 2 ? 100.0 : places == 1 ? 10.0 : 1.0);
  const double whole = std::floor(t);
  const double fraction = t - whole;
  if (std::fabs(fraction - 0.5) <= 1e-9) return false;
  *units = static_cast<long long>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

// Rounds v first to 17 significant digits (as "%.16e" does, the same on
// every platform), then that decimal text half away from zero.
rounded_digits round_through_seventeen_digits(double v, int places) {
  char sci[seventeen_digits_size];
  format_seventeen_digits(v, sci);
  char digits[18];
  digits[0] = sci[0];
  std::memcpy(digits + 1, sci + 2, 16);
  digits[17] = '\0';
  const int exponent = std::atoi(std::strchr(sci, 'e') + 1);

  // Digits kept: those before the point (exponent + 1) plus the decimals.
  const int kept = exponent + 1 + places;
  rounded_digits r;
  r.point = exponent + 1;
  if (v == 0.0 || kept < 0) return r;
  if (kept >= 17) {
    r.mantissa.assign(digits, 17);
    r.mantissa.append(static_cast<size_t>(kept - 17), '0');
    return r;
  }
  r.mantissa.assign(digits, static_cast<size_t>(kept));
  if (digits[kept] < '5') return r;
  int i = kept - 1;
  while (i >= 0 && r.mantissa[static_cast<size_t>(i)] == '9') r.mantissa[static_cast<size_t>(i--)] = '0';
  if (i >= 0) {
    ++r.mantissa[static_cast<size_t>(i)];
  } else {
    r.mantissa.insert(r.mantissa.begin(), '1');
    ++r.point;
  }
  return r;
}

// The rounded digits laid out around the decimal point, with `places`
// decimals and no leading zeros but one before the point.
void lay_out_digits(const rounded_digits& r, int places, std::string* whole, std::string* fraction) {
  if (r.mantissa.empty()) {
    whole->assign(1, '0');
    fraction->assign(static_cast<size_t>(places), '0');
    return;
  }
  if (r.point <= 0) {
    whole->assign(1, '0');
    fraction->assign(static_cast<size_t>(-r.point), '0');
    *fraction += r.mantissa;
  } else {
    *whole = r.mantissa.substr(0, static_cast<size_t>(r.point));
    *fraction = r.mantissa.substr(static_cast<size_t>(r.point));
  }
  fraction->resize(static_cast<size_t>(places), '0');
  size_t nz = whole->find_first_not_of('0');
  if (nz == std::string::npos) nz = whole->size() - 1;
  whole->erase(0, nz);
}

// Writes units of the last of `places` decimals as digits.
void lay_out_units(long long units, int places, std::string* whole, std::string* fraction) {
  fraction->assign(static_cast<size_t>(places), '0');
  for (int i = places - 1; i >= 0; --i, units /= 10) (*fraction)[static_cast<size_t>(i)] = static_cast<char>('0' + units % 10);
  *whole = std::to_string(units);
}

// The text of a sign, whole and fraction, in at least `width` columns.
std::string join_fixed(bool negative, const std::string& whole, const std::string& fraction, int width) {
  const bool all_zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (negative && !all_zero) out.push_back('-');
  out += whole;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
  return out;
}

}  // namespace

std::string format_fixed(double v, int places, int width) {
  const bool negative = std::signbit(v);
  if (!std::isfinite(v)) {
    // Written as the C library writes them: inf, -inf, nan, -nan.
    std::string out(std::isinf(v) ? (negative ? "-inf" : "inf") : (negative ? "-nan" : "nan"));
    if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
    return out;
  }
  if (negative) v = -v;
  std::string whole, fraction;
  long long units = 0;
  if (round_directly(v, places, &units))
    lay_out_units(units, places, &whole, &fraction);
  else
    lay_out_digits(round_through_seventeen_digits(v, places), places, &whole, &fraction);
  return join_fixed(negative, whole, fraction, width);
}

bool round_fixed_units(double v, int places, long long* units) {
  if (!std::isfinite(v) || v < 0) return false;
  if (round_directly(v, places, units)) return true;
  const rounded_digits r = round_through_seventeen_digits(v, places);
  if (r.mantissa.size() > 15) return false;
  long long n = 0;
  for (char c : r.mantissa) n = n * 10 + (c - '0');
  *units = n;
  return true;
}

std::string format_long(long long v, int width) {
  char digits[24];
  int n = 0;
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) digits[n++] = '-';
  std::string out;
  if (n < width) out.assign(static_cast<size_t>(width - n), ' ');
  while (n > 0) out.push_back(digits[--n]);
  return out;
}

std::string format_mean(double mean) { return format_fixed(mean, 2, 0); }
