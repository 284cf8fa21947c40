// Why a field text that a tally counts among its element's invalid values
// is invalid, as one phrase: the reasons of the invalid-value listing and
// of the run summary.
#pragma once

#include <string_view>

#include "format/catalogue.h"
#include "tally/date_tally.h"

enum class invalid_reason { not_allowed_code, not_a_number, not_a_date, not_calendar_date, before_1900, after_run_date };
constexpr int invalid_reason_count = 6;

// "not an allowed code", "not a number", "not a date", "not a calendar
// date", "before 1900", "after the run date".
std::string_view invalid_reason_phrase(invalid_reason reason);

// The reason of an invalid text of an entry's field: a code or race flag is
// not an allowed code, a count, amount or county code not a number, and a
// date is judged by the date check against the calendar and the run date.
invalid_reason find_invalid_reason(const catalogue_entry& entry, std::string_view text, run_date today);
