/*
 * Names the reason a field's text was counted as invalid. The entry's kind settles it for codes
 * and numbers without a look at the text; a date is run through find_date_fault again and its
 * fault translated into a reason.
 */
#include "tally/invalid_reason.h"

namespace {

// Indexed by the value of invalid_reason, so the phrases must keep the order of that enum.
const char* const reason_phrases[invalid_reason_count] = {
    "not an allowed code", "not a number", "not a date", "not a calendar date", "before 1900", "after the run date",
};

invalid_reason reason_of(date_fault fault) {
  switch (fault) {
    case date_fault::before_1900:
      return invalid_reason::before_1900;
    case date_fault::not_calendar:
      return invalid_reason::not_calendar_date;
    case date_fault::after_run_date:
      return invalid_reason::after_run_date;
    // Takes not_a_date and also none, so a date text without a fault would still get this reason.
    default:
      return invalid_reason::not_a_date;
  }
}

}  // namespace

std::string_view invalid_reason_phrase(invalid_reason reason) { return reason_phrases[static_cast<int>(reason)]; }

invalid_reason find_invalid_reason(const catalogue_entry& entry, std::string_view text, run_date today) {
  if (has_code_tally(entry)) return invalid_reason::not_allowed_code;
  if (entry.kind != tally_kind::date) return invalid_reason::not_a_number;
  int year = 0;
  return reason_of(find_date_fault(text, entry.field_width, today, &year));
}
