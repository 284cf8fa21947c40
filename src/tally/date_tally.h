// Tallies of date fields, checked against the calendar and the run date and
// counted by year.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "tally/field.h"
#include "tally/value_tally.h"

// The run date: no date after it is valid.
extern int run_year;
extern int run_month;
extern int run_day;

int is_leap_year(int year);

// Why a date field text is not a valid date.
enum class date_fault { none, not_a_date, before_1900, not_calendar, after_run_date };

// The fault of a date field text of the given field width (8 YYYYMMDD,
// 6 YYYYMM, 4 YYYY); none for a valid date, whose year is stored in *year.
date_fault find_date_fault(std::string_view text, int width, int* year);

// Whether a date field text is a valid date; its year is stored in *year
// when it is.
inline bool check_date(std::string_view text, int width, int* year) {
  return find_date_fault(text, width, year) == date_fault::none;
}

// Counts one record's date field text; `width` is the field's width.
void count_date_text(value_tally& tally, std::string_view text, int width);

// The calendar up to the run date: for each year from 1900 to run_year and
// each two-digit month text 00 to 99 (a row of 128), the last valid day (0
// for no valid day) and whether a date of year and month alone is valid.
// Rebuilt whenever the run date changes; both tables hold at least one row.
struct date_calendar {
  long long built_for = -1;  // the run date it was built for, as yyyymmdd
  unsigned years = 0;
  std::vector<unsigned char> last_day;
  std::vector<unsigned char> month_valid;
};
constexpr unsigned calendar_row = 128;
extern date_calendar calendar;
void build_date_calendar();

// Direct counts of a date tally: one per four-digit year from 1900.
constexpr size_t date_year_slots = 10000 - 1900;

// Counts a valid year (its offset from 1900 in slot); the tally's direct
// counts must hold date_year_slots entries.
void add_year_node(value_tally& tally, size_t slot);
inline void count_year_slot(value_tally& tally, size_t slot) {
  if (count_direct(tally, slot)) add_year_node(tally, slot);
}

inline void check_calendar() {
  long long run_date = static_cast<long long>(run_year) * 10000 + run_month * 100 + run_day;
  if (calendar.built_for != run_date) build_date_calendar();
}

// Fast paths of the per-record walk for a date field that lies wholly in the
// line, of a tally made by create_tallies under the current calendar. A
// valid date of eight (YYYYMMDD), six (YYYYMM) or four (YYYY) digits adds
// one to the tally's fast count of its year, a field of blanks to the fast
// count at index `years`; fold_date_counts moves both into the tally when
// the section ends. Everything else goes to count_date_text. The line must
// hold eight characters from p.

// The year and month of the digits of x (first character in the lowest
// byte): the calendar cell (year - 1900) * calendar_row + month, and the
// day in *day. Meaningless unless the characters are digits.
inline unsigned find_date_cell(std::uint64_t x, unsigned* day) {
  std::uint64_t d = x - 0x3030303030303030ULL;
  // Pairs of digits: 16-bit lanes 0 to 3 hold century, year of the
  // century, month and day.
  std::uint64_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFULL;
  unsigned year = static_cast<unsigned>((pairs * ((100ULL << 16) + 1)) >> 16) & 0xffff;
  *day = static_cast<unsigned>(pairs >> 48);
  return (year - 1900) * calendar_row + (static_cast<unsigned>(pairs >> 32) & 0xff);
}

inline void count_fast_date(value_tally& tally, bool valid, bool blank, unsigned slot, unsigned years,
                            std::string_view text, int width) {
  if (valid || blank) {
    ++tally.fast_counts[valid ? slot : years];
    return;
  }
  count_date_text(tally, text, width);
}

inline void count_date8(value_tally& tally, const char* p, const date_calendar& cal) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  unsigned day;
  unsigned cell = find_date_cell(x, &day);
  const unsigned years = cal.years;
  bool in_range = all_digits8(x) && cell < years * calendar_row;
  bool valid = in_range && day - 1 < cal.last_day.data()[in_range ? cell : 0];
  count_fast_date(tally, valid, x == 0x2020202020202020ULL, cell / calendar_row, years, std::string_view(p, 8), 8);
}

inline void count_date6(value_tally& tally, const char* p, const date_calendar& cal) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  x = (x & 0x0000FFFFFFFFFFFFULL) | 0x3030000000000000ULL;  // day 00 in place of what follows
  unsigned day;
  unsigned cell = find_date_cell(x, &day);
  const unsigned years = cal.years;
  bool in_range = all_digits8(x) && cell < years * calendar_row;
  bool valid = in_range && cal.month_valid.data()[in_range ? cell : 0] != 0;
  count_fast_date(tally, valid, x == 0x3030202020202020ULL, cell / calendar_row, years, std::string_view(p, 6), 6);
}

inline void count_date4(value_tally& tally, const char* p, const date_calendar& cal) {
  std::uint32_t x;
  std::memcpy(&x, p, 4);
  std::uint32_t d = x - 0x30303030U;
  unsigned slot = (d & 0xff) * 1000 + ((d >> 8) & 0xff) * 100 + ((d >> 16) & 0xff) * 10 + (d >> 24) - 1900;
  const unsigned years = cal.years;
  bool valid = all_digits4(x) && slot < years;
  count_fast_date(tally, valid, x == 0x20202020U, slot, years, std::string_view(p, 4), 4);
}

// Moves the fast counts of a date tally into its year nodes and its Not
// Reported count.
void fold_date_counts(value_tally& tally);
