/*
 * Checks date texts against the calendar and the run date and counts the valid ones by year.
 * count_date_text is the full check: blanks go to head, faulty texts to the invalid values, valid
 * years to direct_counts. build_date_calendar puts the same rules into tables for the per-record
 * fast path, so a change to find_date_fault must be made there too. The fast path counts into
 * fast_counts, which fold_date_counts moves into the tally afterwards.
 */
#include "tally/date_tally.h"

#include <optional>

#include "tally/field.h"

namespace {
const int days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The part of a date text at [start, start + 2), shorter or empty when the
// text ends there.
std::string_view date_part(std::string_view text, size_t start, size_t width) {
  // substr throws when the start lies past the end, as it can for a text cut short.
  if (start >= text.size()) return {};
  return text.substr(start, width);
}

// The value of a part of digits only (most are); nothing for any other part.
std::optional<long long> read_digits(std::string_view part) {
  if (part.empty()) return std::nullopt;
  // Needs no overflow check, as the parts read here are at most four characters.
  long long value = 0;
  for (char c : part) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The value of a month or day part that holds a number: its digits, with
// blanks before or after them. Nothing for a blank part or one that holds
// no number.
std::optional<long long> read_number_part(std::string_view part) {
  if (std::optional<long long> value = read_digits(part)) return value;
  // Both "5 " and " 5" give 5: classify_field has ruled out signs and letters, so text_value has
  // only blanks to skip.
  int part_class = classify_field(part);
  if (part_class == field_blank || part_class == field_not_numeric) return std::nullopt;
  return text_value(part);
}
}  // namespace

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

date_fault find_date_fault(std::string_view text, int width, run_date today, int* year_out) {
  // Blanks are not accepted in the year. A year cut short is read as it stands: "199" gives 199,
  // which is before 1900.
  const std::optional<long long> read_year = read_digits(date_part(text, 0, 4));
  if (!read_year) return date_fault::not_a_date;
  const long long year = *read_year;
  if (year < 1900) return date_fault::before_1900;
  if (year > today.year) return date_fault::after_run_date;
  if (width > 4) {
    const std::optional<long long> read_month = read_number_part(date_part(text, 4, 2));
    if (!read_month) return date_fault::not_a_date;
    const long long month = *read_month;
    if (month < 1 || month > 12) return date_fault::not_calendar;
    // A later year has already returned, so only the run year itself needs its month compared.
    if (year == today.year && month > today.month) return date_fault::after_run_date;
    if (width > 6) {
      const std::optional<long long> read_day = read_number_part(date_part(text, 6, 2));
      if (!read_day) return date_fault::not_a_date;
      const long long day = *read_day;
      // The month was checked above, so the index stays within the table. The comparison adds 1 in
      // a leap February: 29 for 2000, 28 for 1900.
      int last_day = days_in_month[month - 1] + (month == 2 && is_leap_year(static_cast<int>(year)));
      if (day < 1 || day > last_day) return date_fault::not_calendar;
      if (year == today.year && month == today.month && day > today.day) return date_fault::after_run_date;
    }
  }
  *year_out = static_cast<int>(year);
  return date_fault::none;
}

namespace {

// A valid date: counted under its year (four digits, 1900 to run_year).
void count_year(value_tally& tally, int year) {
  if (tally.direct_counts.empty()) allocate_counts(tally.direct_counts, date_year_slots);
  count_year_slot(tally, static_cast<size_t>(year - 1900));
}

}  // namespace

void build_date_calendar(date_calendar& calendar, run_date today) {
  const int run_year = today.year, run_month = today.month, run_day = today.day;
  calendar.today = today;
  calendar.years = run_year < 1900 ? 0 : run_year > 9999 ? static_cast<unsigned>(date_year_slots)
                                                         : static_cast<unsigned>(run_year - 1900 + 1);
  // One row is kept even without a valid year, because find_fast_date_count reads cell 0 for dates
  // out of range.
  size_t rows = calendar.years > 0 ? calendar.years : 1;
  // Cells left at 0 reject their dates: months 00 and 13 to 99, and the months after the run date.
  calendar.last_day.assign(rows * calendar_row, 0);
  calendar.month_valid.assign(rows * calendar_row, 0);
  for (unsigned y = 0; y < calendar.years; ++y) {
    int year = static_cast<int>(y) + 1900;
    for (int month = 1; month <= 12; ++month) {
      if (year == run_year && month > run_month) continue;
      int last = days_in_month[month - 1] + (month == 2 && is_leap_year(year));
      // For a run on 15 June 2024, cell 124 * 128 + 6 = 15878 gets 15, so day 16 fails. A run day
      // below 1 gives 0, which no day passes.
      if (year == run_year && month == run_month) last = run_day < last ? (run_day > 0 ? run_day : 0) : last;
      size_t cell = y * calendar_row + static_cast<unsigned>(month);
      calendar.last_day[cell] = static_cast<unsigned char>(last);
      calendar.month_valid[cell] = 1;
    }
  }
}

void add_year_node(value_tally& tally, size_t slot) {
  int year = static_cast<int>(slot) + 1900;
  char text[4] = {static_cast<char>('0' + year / 1000), static_cast<char>('0' + year / 100 % 10),
                  static_cast<char>('0' + year / 10 % 10), static_cast<char>('0' + year % 10)};
  add_direct_node(tally, slot, pack_text(std::string_view(text, 4)));
}

void count_date_text(value_tally& tally, std::string_view text, int width) {
  // An empty text is blank too, so a field past the line's end counts here.
  if (is_blank(text)) {
    ++tally.head;
    return;
  }
  int year = 0;
  if (!check_date(text, width, tally.calendar->today, &year)) {
    count_invalid_value(tally, text);
    return;
  }
  count_year(tally, year);
}

void fold_date_counts(value_tally& tally) {
  if (tally.fast_counts.empty()) return;
  // The last entry counts blank fields and is not a year.
  size_t years = tally.fast_counts.size() - 1;
  for (size_t slot = 0; slot < years; ++slot) {
    std::uint64_t n = tally.fast_counts[slot];
    if (n == 0) continue;
    // Must come before the addition: a direct count of 0 is the sign that the year has no node
    // yet.
    if (tally.direct_counts[slot] == 0) add_year_node(tally, slot);
    tally.direct_counts[slot] += n;
    // Cleared so that folding again adds nothing twice.
    tally.fast_counts[slot] = 0;
  }
  tally.head += static_cast<long long>(tally.fast_counts[years]);
  tally.fast_counts[years] = 0;
}
