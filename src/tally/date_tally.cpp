#include "tally/date_tally.h"

#include <cstring>

#include "driver/layout.h"
#include "tally/field.h"

int run_year = 0;
int run_month = 0;
int run_day = 0;

namespace {
const int days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The part of a date text at [start, start + 2), shorter or empty when the
// text ends there.
std::string_view date_part(std::string_view text, size_t start, size_t width) {
  if (start >= text.size()) return {};
  return text.substr(start, width);
}
}  // namespace

int is_leap_year(int year) {
  return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

bool check_date(std::string_view text, int width, int* year_out) {
  std::string_view year_text = date_part(text, 0, 4);
  if (classify_field(year_text) != field_all_digits) return false;
  long long year = text_value(year_text);
  if (year < 1900 || year > run_year) return false;
  if (width > 4) {
    std::string_view month_text = date_part(text, 4, 2);
    int month_class = classify_field(month_text);
    if (month_class == field_blank || month_class == field_not_numeric) return false;
    long long month = text_value(month_text);
    if (month < 1 || month > 12) return false;
    if (year == run_year && month > run_month) return false;
    if (width > 6) {
      std::string_view day_text = date_part(text, 6, 2);
      int day_class = classify_field(day_text);
      if (day_class == field_blank || day_class == field_not_numeric) return false;
      long long day = text_value(day_text);
      int last_day = days_in_month[month - 1] + (month == 2 && is_leap_year(static_cast<int>(year)));
      if (day < 1 || day > last_day) return false;
      if (year == run_year && month == run_month && day > run_day) return false;
    }
  }
  *year_out = static_cast<int>(year);
  return true;
}

namespace {

// A valid date: counted under its year (four digits, 1900 to run_year).
void count_year(value_tally& tally, int year) {
  size_t slot = static_cast<size_t>(year - 1900);
  if (slot >= tally.direct_counts.size()) tally.direct_counts.resize(static_cast<size_t>(run_year - 1900 + 1), 0);
  if (!count_direct(tally, slot)) return;
  char text[4] = {static_cast<char>('0' + year / 1000), static_cast<char>('0' + year / 100 % 10),
                  static_cast<char>('0' + year / 10 % 10), static_cast<char>('0' + year % 10)};
  add_direct_node(tally, slot, pack_text(std::string_view(text, 4)), year);
}

// An eight-digit date: year, month and day tested at once. Returns false
// when the text is not eight digits (the general test then decides).
bool count_digit_date(value_tally& tally, std::string_view text) {
  std::uint64_t x;
  std::memcpy(&x, text.data(), 8);
  if (!all_digits8(x)) return false;
  x -= 0x3030303030303030ULL;
  auto digit = [x](int i) { return static_cast<int>((x >> (8 * i)) & 0xff); };
  int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  int month = digit(4) * 10 + digit(5);
  int day = digit(6) * 10 + digit(7);
  bool valid = year >= 1900 && month >= 1 && month <= 12 && day >= 1 &&
               day <= days_in_month[month - 1] + (month == 2 && is_leap_year(year)) &&
               year * 10000 + month * 100 + day <= run_year * 10000 + run_month * 100 + run_day;
  if (valid)
    count_year(tally, year);
  else
    count_invalid_value(tally, text);
  return true;
}

// A four-digit year field.
bool count_digit_year(value_tally& tally, std::string_view text) {
  std::uint32_t x;
  std::memcpy(&x, text.data(), 4);
  if (!all_digits4(x)) return false;
  x -= 0x30303030U;
  int year = static_cast<int>((x & 0xff) * 1000 + ((x >> 8) & 0xff) * 100 + ((x >> 16) & 0xff) * 10 + (x >> 24));
  if (year >= 1900 && year <= run_year)
    count_year(tally, year);
  else
    count_invalid_value(tally, text);
  return true;
}

}  // namespace

void count_date_text(value_tally& tally, std::string_view text, int width) {
  if (width == 8 && text.size() == 8 && count_digit_date(tally, text)) return;
  if (width == 4 && text.size() == 4 && count_digit_year(tally, text)) return;
  if (is_blank(text)) {
    ++tally.head;
    return;
  }
  int year = 0;
  if (!check_date(text, width, &year)) {
    count_invalid_value(tally, text);
    return;
  }
  count_year(tally, year);
}

void tally_date_field(char report_kind, int element_number, value_tally& tally) {
  field_span span = find_field(report_kind, element_number);
  count_date_text(tally, cut_span(span.start, span.end - span.start), span.end - span.start);
}
