#include "model/numbers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

std::string format_fixed(double v, int places, int width) {
  std::string out;
  bool negative = std::signbit(v);
  if (!std::isfinite(v)) {
    // Written as the C library writes them: inf, -inf, nan, -nan.
    std::string_view text = std::isinf(v) ? (negative ? "-inf" : "inf") : (negative ? "-nan" : "nan");
    if (static_cast<int>(text.size()) < width) out.assign(static_cast<size_t>(width) - text.size(), ' ');
    out.append(text);
    return out;
  }
  if (negative) v = -v;

  // A number that lies well away from a half of its last place rounds to
  // the same digits whether or not it is first rounded to 17 digits: the
  // 17-digit rounding and the product below move it by less than 1e-10 of
  // that place.
  if (places <= 2 && v < 1e4) {
    double t = v * (places == 2 ? 100.0 : places == 1 ? 10.0 : 1.0);
    double whole = std::floor(t);
    double fraction = t - whole;
    if (std::fabs(fraction - 0.5) > 1e-9) {
      long long n = static_cast<long long>(whole) + (fraction > 0.5 ? 1 : 0);
      char text[32];
      char* end = text + sizeof text;
      char* p = end;
      for (int i = 0; i < places; ++i, n /= 10) *--p = static_cast<char>('0' + n % 10);
      if (places > 0) *--p = '.';
      do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
      } while (n != 0);
      bool all_zero = true;
      for (const char* c = p; c < end; ++c)
        if (*c != '0' && *c != '.') all_zero = false;
      if (negative && !all_zero) *--p = '-';
      if (end - p < width) out.assign(static_cast<size_t>(width - (end - p)), ' ');
      out.append(p, end);
      return out;
    }
  }

  // 17 significant digits, correctly rounded, the same on every platform.
  char sci[seventeen_digits_size];
  format_seventeen_digits(v, sci);
  char digits[18];
  digits[0] = sci[0];
  std::memcpy(digits + 1, sci + 2, 16);
  digits[17] = '\0';
  int exponent = std::atoi(std::strchr(sci, 'e') + 1);

  // Digits kept: those before the point (exponent + 1) plus the decimals.
  int kept = exponent + 1 + places;
  std::string mantissa;  // the kept digits, most significant first
  int point = exponent + 1;  // digits of mantissa before the decimal point
  if (v == 0.0 || kept < 0) {
    mantissa.clear();
  } else if (kept >= 17) {
    mantissa.assign(digits, 17);
    mantissa.append(static_cast<size_t>(kept - 17), '0');
  } else {
    mantissa.assign(digits, static_cast<size_t>(kept));
    if (digits[kept] >= '5') {
      int i = kept - 1;
      while (i >= 0 && mantissa[static_cast<size_t>(i)] == '9') {
        mantissa[static_cast<size_t>(i)] = '0';
        --i;
      }
      if (i >= 0) {
        ++mantissa[static_cast<size_t>(i)];
      } else {
        mantissa.insert(mantissa.begin(), '1');
        ++point;
      }
    }
  }
  // Lay the kept digits out around the decimal point: mantissa holds the
  // digits from position `point` before the point down to `places` after it.
  std::string whole, fraction;
  long long total_digits = static_cast<long long>(mantissa.size());
  long long before = point;  // digits of mantissa that stand before the point
  if (total_digits == 0) {
    whole.assign(1, '0');
    fraction.assign(static_cast<size_t>(places), '0');
  } else {
    if (before <= 0) {
      whole.assign(1, '0');
      fraction.assign(static_cast<size_t>(-before), '0');
      fraction += mantissa;
    } else {
      whole = mantissa.substr(0, static_cast<size_t>(before));
      fraction = mantissa.substr(static_cast<size_t>(before));
    }
    fraction.resize(static_cast<size_t>(places), '0');
    size_t nz = whole.find_first_not_of('0');
    if (nz == std::string::npos) nz = whole.size() - 1;
    whole.erase(0, nz);
  }
  bool all_zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  if (negative && !all_zero) out.push_back('-');
  out += whole;
  if (places > 0) {
    out += '.';
    out += fraction;
  }
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
  return out;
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
