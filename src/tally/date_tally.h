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
// each month number 0 to 15, the last valid day (0 for no valid day).
// Rebuilt whenever the run date changes.
struct date_calendar {
  long long built_for = -1;  // the run date it was built for, as yyyymmdd
  unsigned years = 0;
  std::vector<unsigned char> last_day;
};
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

// Fast paths for a date field that lies wholly in the line, of a tally made
// by create_tallies (check_calendar must have been called for the current
// run date): eight digits
// (YYYYMMDD) or four (YYYY) that form a valid date are counted at once;
// everything else goes to count_date_text.
inline void count_date8(value_tally& tally, const char* p, const unsigned char* last_day, unsigned years) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  if (all_digits8(x)) {
    x -= 0x3030303030303030ULL;
    // Pairs of digits: bytes 0, 2, 4 and 6 then hold century, year of the
    // century, month and day.
    std::uint64_t pairs = x * 10 + (x >> 8);
    unsigned year_slot = static_cast<unsigned>(pairs & 0xff) * 100 + static_cast<unsigned>((pairs >> 16) & 0xff) - 1900;
    unsigned month = static_cast<unsigned>((pairs >> 32) & 0xff);
    unsigned day = static_cast<unsigned>((pairs >> 48) & 0xff);
    if (year_slot < years && month < 16 && day - 1 < last_day[year_slot * 16 + month]) {
      count_year_slot(tally, year_slot);
      return;
    }
  } else if (x == 0x2020202020202020ULL) {
    ++tally.head;
    return;
  }
  count_date_text(tally, std::string_view(p, 8), 8);
}

inline void count_date4(value_tally& tally, const char* p, unsigned years) {
  std::uint32_t x;
  std::memcpy(&x, p, 4);
  if (all_digits4(x)) {
    x -= 0x30303030U;
    unsigned year_slot = (x & 0xff) * 1000 + ((x >> 8) & 0xff) * 100 + ((x >> 16) & 0xff) * 10 + (x >> 24) - 1900;
    if (year_slot < years) {
      count_year_slot(tally, year_slot);
      return;
    }
  }
  count_date_text(tally, std::string_view(p, 4), 4);
}
