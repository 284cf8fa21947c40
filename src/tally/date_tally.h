// Tallies of date fields, checked against the calendar and the run date and
// counted by year.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "tally/field.h"
#include "tally/simd.h"
#include "tally/value_tally.h"

// The run date: no date after it is valid.
struct run_date {
  int year = 0;
  int month = 0;
  int day = 0;
};

bool is_leap_year(int year);

// Why a date field text is not a valid date.
enum class date_fault { none, not_a_date, before_1900, not_calendar, after_run_date };

// The fault of a date field text of the given field width (8 YYYYMMDD,
// 6 YYYYMM, 4 YYYY) for a run on `today`; none for a valid date, whose year
// is stored in *year.
date_fault find_date_fault(std::string_view text, int width, run_date today, int* year);

// Whether a date field text is a valid date; its year is stored in *year
// when it is.
inline bool check_date(std::string_view text, int width, run_date today, int* year) {
  return find_date_fault(text, width, today, year) == date_fault::none;
}

// Counts one record's date field text; `width` is the field's width. The
// tally's calendar gives the run date.
void count_date_text(value_tally& tally, std::string_view text, int width);

// The calendar up to the run date: for each year from 1900 to the run's
// year and each two-digit month text 00 to 99 (a row of 128), the last valid
// day (0 for no valid day) and whether a date of year and month alone is
// valid. Both tables hold at least one row.
struct date_calendar {
  run_date today;  // the run date it was built for
  unsigned years = 0;
  std::vector<unsigned char> last_day;
  std::vector<unsigned char> month_valid;
};
constexpr unsigned calendar_row = 128;
void build_date_calendar(date_calendar& calendar, run_date today);

// Direct counts of a date tally: one per four-digit year from 1900.
constexpr size_t date_year_slots = 10000 - 1900;

// Counts a valid year (its offset from 1900 in slot); the tally's direct
// counts must hold an entry for every valid year: date_year_slots, or the
// calendar's years for the run date.
void add_year_node(value_tally& tally, size_t slot);
inline void count_year_slot(value_tally& tally, size_t slot) {
  if (count_direct(tally, slot)) add_year_node(tally, slot);
}

// Fast path of the per-record walk for a date field that lies wholly in the
// line, of a tally made by create_tallies under the current calendar, read
// through a date window (simd.h) whose weights make `cell` the calendar cell
// of its digits (year - 1900) * calendar_row + month, and `day` its day. A
// valid date of eight (YYYYMMDD), six (YYYYMM) or four (YYYY) digits adds
// one to the tally's fast count of its year, a field of blanks to the fast
// count at index `years`; fold_date_counts moves both into the tally when
// the section ends. Other digits are an invalid date; everything else goes
// to count_date_text.

// Weights of a date window: the first four-character lane of a date weighs
// the century 12800 and the year of the century 128, so that its sum less
// date_cell_base is (year - 1900) * calendar_row; the next lane of an
// eight- or six-character date weighs the month 1 and the day 256.
constexpr std::int16_t date_century_weight = 12800;
constexpr std::int16_t date_year_weight = 128;
constexpr std::int32_t date_cell_base = 1900 * 128;

// What count_window_date reads of the calendar, taken once per record.
struct date_limits {
  unsigned years;
  unsigned cells;  // years * calendar_row
  const unsigned char* last_day;
  const unsigned char* month_valid;
};
inline date_limits find_date_limits(const date_calendar& cal) {
  return {cal.years, cal.years * calendar_row, cal.last_day.data(), cal.month_valid.data()};
}

// A date of the window that count_window_date counts in the fast counts:
// the index of its fast count, or -1 when it is counted otherwise.
template <int Width>
inline int find_fast_date_count(const date_window& w, unsigned lane, const date_limits cal) {
  static_assert(Width == 4 || Width == 6 || Width == 8, "dates are 4, 6 or 8 characters wide");
  constexpr unsigned mask = (1u << Width) - 1;
  const unsigned k = lane / 4;
  unsigned cell = static_cast<unsigned>(w.sums[k] - date_cell_base);
  unsigned day = 0;
  if constexpr (Width > 4) {
    cell += static_cast<unsigned>(w.sums[k + 1]) & 0xff;
    day = static_cast<unsigned>(w.sums[k + 1]) >> 8;
  }
  bool digits = ((w.digits >> lane) & mask) == mask;
  bool in_range = digits && cell < cal.cells;
  unsigned at = in_range ? cell : 0;
  bool valid;
  if constexpr (Width == 8)
    valid = in_range & (day - 1 < cal.last_day[at]);
  else if constexpr (Width == 6)
    valid = in_range & (cal.month_valid[at] != 0);
  else
    valid = in_range;
  bool blank = ((w.blanks >> lane) & mask) == mask;
  if (valid) return static_cast<int>(cell / calendar_row);
  return blank ? static_cast<int>(cal.years) : -1;
}

template <int Width>
inline void count_window_date(value_tally& tally, const date_window& w, unsigned lane, const date_limits cal,
                              const char* p) {
  int fast = find_fast_date_count<Width>(w, lane, cal);
  if (fast >= 0) {
    ++tally.fast_counts[static_cast<size_t>(fast)];
    return;
  }
  // Digits that the calendar does not take are not a date; anything else is
  // checked in full.
  constexpr unsigned mask = (1u << Width) - 1;
  if (((w.digits >> lane) & mask) == mask)
    count_invalid_value(tally, std::string_view(p, Width));
  else
    count_date_text(tally, std::string_view(p, Width), Width);
}

// Moves the fast counts of a date tally into its year nodes and its Not
// Reported count.
void fold_date_counts(value_tally& tally);
