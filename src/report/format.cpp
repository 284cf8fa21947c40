/*
 * Turns numbers and text into report output and gathers that output in the writer's buffer. The
 * put_ routines append to the pending text, which goes to the sink or file when the next piece
 * does not fit or flush_report is called. Decimals pass through find_fixed_text, which calls
 * format_fixed only when its cache slot holds another number or layout. load_title has to run
 * before look_up_label, since the lookup uses the element stored in the writer and replaces the
 * shared text.
 */
#include "report/format.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "reference/labels.h"

std::string format_fixed(double v, int places, int width) {
  std::string out;
  // signbit also sees the sign of -0.0 and of a NaN, which v < 0 would miss.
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
    // For 33.3333 with two places t is about 3333.33, so n is 3333 and the digits come out from
    // the right as 33, the point, 33.
    double whole = std::floor(t);
    double fraction = t - whole;
    // 0.125 with two places gives t = 12.5, exactly a half, and falls through to the
    // digit-by-digit path.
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
      // A value that rounds to zero loses its sign: -0.001 with two places is written as 0.00.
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
  // With kept below zero the value is under a tenth of the last place and rounds to zero. At kept
  // == 0 the first digit still decides: 0.5 with no places becomes 1.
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
        // All kept digits were nines: 99.5 with no places turns 99 into 00, and the leading 1
        // makes 100 with three digits before the point.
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
    // Zeros fill the gap between the point and the first digit: 0.005 with two places rounds to
    // mantissa 1 and point -1, giving 0.01.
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
  // Negating as unsigned also works for the smallest long long, whose positive value has no signed
  // form.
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

namespace {
// The sink wins over the file; with neither set the text is dropped.
void hand_text(report_writer& out, const char* text, size_t size) {
  if (out.sink)
    out.sink(out.sink_context, std::string_view(text, size));
  else if (out.file)
    std::fwrite(text, 1, size, out.file);
}
}  // namespace

void flush_report(report_writer& out) {
  if (out.pending_length > 0) hand_text(out, out.pending.get(), out.pending_length);
  out.pending_length = 0;
}

void drop_report_text(report_writer& out) { out.pending_length = 0; }

void put_text_flushing(report_writer& out, std::string_view text) {
  // Pending text goes out first, or a long piece handed over directly below would overtake it.
  flush_report(out);
  if (text.size() > report_buffer_size) {
    hand_text(out, text.data(), text.size());
    return;
  }
  std::memcpy(out.pending.get(), text.data(), text.size());
  out.pending_length = text.size();
}

void put_blanks_flushing(report_writer& out, int count) {
  static const char blanks[] = "                                                                ";
  while (count > 0) {
    int n = count < 64 ? count : 64;
    put_text(out, std::string_view(blanks, static_cast<size_t>(n)));
    count -= n;
  }
}

void put_right(report_writer& out, std::string_view text, int width, char fill) {
  // Negative when the text is wider than the field; nothing is padded then and the text is written
  // whole.
  int pad = width - static_cast<int>(text.size());
  if (fill == ' ') {
    put_blanks(out, pad);
  } else {
    for (int i = 0; i < pad; ++i) put_text(out, std::string_view(&fill, 1));
  }
  put_text(out, text);
}

void put_long(report_writer& out, long long v, int width) {  // Digits from the right end of a field of blanks.
  char field[32];
  char* end = field + sizeof field;
  char* p = end;
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--p = '-';
  if (width > static_cast<int>(sizeof field)) {
    put_blanks(out, width - static_cast<int>(sizeof field));
    width = static_cast<int>(sizeof field);
  }
  while (end - p < width) *--p = ' ';
  put_text(out, std::string_view(p, static_cast<size_t>(end - p)));
}

const std::string& find_fixed_text(report_writer& out, double v, int places, int width) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // The shift leaves ten bits, 0 to 1023, which matches the number of slots. A places value from 0
  // to 1023 keeps the index in range after the xor.
  fixed_text_cache::entry& entry =
      out.numbers.entries[((bits * 0x9E3779B97F4A7C15ULL) >> 54) ^ static_cast<unsigned>(places)];
  if (entry.bits != bits || entry.places != places || entry.width != width) {
    entry.bits = bits;
    entry.places = places;
    entry.width = width;
    entry.text = format_fixed(v, places, width);
  }
  return entry.text;
}

void put_fixed(report_writer& out, double v, int places, int width) {
  put_text(out, find_fixed_text(out, v, places, width));
}

int load_title(report_writer& out, char report_kind, int element_number) {
  // Kind and number stay set even when the title cannot be loaded.
  out.report_kind = report_kind;
  out.element_number = element_number;
  return load_element_title(*out.references, report_kind, element_number, &out.text);
}

void look_up_label(report_writer& out, int code) {
  find_value_label(*out.references, out.report_kind, out.element_number, code, &out.text);
}

double percent_of(long long part, long long whole) {
  if (whole == 0) return 0.0;
  // Multiplying before the division keeps the product a whole number: 1 of 8 is 100 / 8 = 12.5.
  return static_cast<double>(part * 100) / static_cast<double>(whole);
}

std::string_view trim_blanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
