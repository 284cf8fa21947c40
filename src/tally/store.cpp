/*
 * Readies a tally store for one pass over a report and counts the texts it has gathered. Creation
 * sets up the state shared by the whole store, then walks the report's catalogue, emptying and
 * sizing the tally behind each entry's slot, and last links the value tallies to the store's own
 * logs, lookup queue and calendar.
 */
#include "tally/store.h"

#include "format/catalogue.h"
#include "platform/platform.h"
#include "tally/date_tally.h"
#include "tally/walk.h"

namespace {
void reset_entry_tally(tally_store& tallies, const catalogue_entry& entry) {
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
void size_direct_counts(tally_store& tallies, const catalogue_entry& entry) {
  switch (entry.kind) {
    case tally_kind::value:
      // One more slot for the walk's blank fields.
      allocate_counts(tallies.value_tallies[entry.tally_slot].direct_counts, count_digit_slots(entry.field_width) + 1);
      break;
    case tally_kind::date:
      // No date after the run date is valid: one count per year of the calendar.
      allocate_counts(tallies.value_tallies[entry.tally_slot].direct_counts, tallies.calendar.years);
      tallies.value_tallies[entry.tally_slot].fast_counts.assign(static_cast<size_t>(tallies.calendar.years) + 1, 0);
      break;
    default:
      break;
  }
}
}  // namespace

void create_tallies(tally_store& store, char report_kind, run_date today) {
  store.report_kind = report_kind;
  // A text that names none of the three levels leaves the widest one chosen.
  store.simd = choose_simd_level(read_environment_text("MORVEL_SIMD_LEVEL"), find_widest_simd_level());
  // Must precede the catalogue loop, which sizes the date counts by calendar.years.
  build_date_calendar(store.calendar, today);
  store.races = make_race_groups(report_kind);
  store.invalid_texts = invalid_text_log{};
  // Resetting the count is enough: entries at or past it are never read before being written
  // again.
  store.invalid_lookups.count = 0;
  store.unlisted_codes = unlisted_code_log{};
  store.invalid_records = invalid_record_count{};
  reset_code_ranges(store);
  for (const catalogue_entry& entry : find_catalogue(report_kind)) {
    // Reset comes first, since clearing a value tally also frees its direct counts.
    reset_entry_tally(store, entry);
    size_direct_counts(store, entry);
  }
  for (value_tally& tally : store.value_tallies) {
    tally.invalid_log = &store.invalid_texts;
    tally.lookups = &store.invalid_lookups;
    tally.calendar = &store.calendar;
  }
}

// Sums nodes rather than distinct_count, which leaves out invalid texts.
size_t count_distinct_texts(const tally_store& store) {
  size_t count = 0;
  for (const value_tally& tally : store.value_tallies) count += tally.nodes.size();
  return count;
}
