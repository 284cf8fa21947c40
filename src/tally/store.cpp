#include "tally/store.h"

#include "format/catalogue.h"
#include "tally/date_tally.h"

tally_store tallies;

namespace {
void reset_entry_tally(const catalogue_entry& entry) {
  switch (entry.kind) {
    case tally_kind::code:
    case tally_kind::position:
      tallies.code_tallies[entry.tally_slot] = code_tally{};
      break;
    case tally_kind::value:
    case tally_kind::date:
      clear_value_tally(tallies.value_tallies[entry.tally_slot]);
      break;
    default:
      break;
  }
}

// The direct counts the per-record walk relies on.
void size_direct_counts(const catalogue_entry& entry) {
  switch (entry.kind) {
    case tally_kind::value:
      // One more slot for the walk's blank fields.
      allocate_counts(tallies.value_tallies[entry.tally_slot].direct_counts, count_digit_slots(entry.field_width) + 1);
      break;
    case tally_kind::date:
      // No date after the run date is valid: one count per year of the calendar.
      allocate_counts(tallies.value_tallies[entry.tally_slot].direct_counts, calendar.years);
      tallies.value_tallies[entry.tally_slot].fast_counts.assign(static_cast<size_t>(calendar.years) + 1, 0);
      break;
    default:
      break;
  }
}
}  // namespace

void create_tallies(char report_kind) {
  check_calendar();
  for (const catalogue_entry& entry : find_catalogue(report_kind)) {
    reset_entry_tally(entry);
    size_direct_counts(entry);
  }
}

void release_tallies(char report_kind) {
  for (const catalogue_entry& entry : find_catalogue(report_kind)) reset_entry_tally(entry);
}
