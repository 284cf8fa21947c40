#include "tally/store.h"

#include "driver/catalogue.h"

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
      tallies.value_tallies[entry.tally_slot].counts_dates = entry.kind == tally_kind::date;
      break;
    default:
      break;
  }
}
}  // namespace

void create_tallies(char report_kind) {
  for (const catalogue_entry& entry : find_catalogue(report_kind)) reset_entry_tally(entry);
}

void release_tallies(char report_kind) {
  for (const catalogue_entry& entry : find_catalogue(report_kind)) reset_entry_tally(entry);
}
