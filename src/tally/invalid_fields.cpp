#include "tally/invalid_fields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "format/catalogue.h"
#include "tally/code_tally.h"
#include "tally/value_tally.h"
#include "tally/walk.h"

namespace {

// The end of the last field that a tally of either report counts: every
// offset the walk logs lies before it.
constexpr int find_tallied_end() {
  int end = 0;
  auto take = [&end](const catalogue_entry& e) {
    if (has_code_tally(e) || has_value_tally(e)) end = std::max(end, e.field_start + e.field_width);
  };
  for (const catalogue_entry& e : catalogue.foster_care) take(e);
  for (const catalogue_entry& e : catalogue.adoption) take(e);
  return end;
}
constexpr int tallied_end = find_tallied_end();

// Where a report's logged invalid values lead in its catalogue: the offset
// of a code to its code or position entry, the slot of a value tally to its
// value or date entry; -1 for none.
struct entry_map {
  std::array<std::int16_t, tallied_end> entry_at;
  std::array<std::int16_t, value_tally_slots> entry_of_slot;
};

template <char Kind>
constexpr entry_map make_entry_map() {
  entry_map map{};
  map.entry_at.fill(-1);
  map.entry_of_slot.fill(-1);
  const auto& entries = catalogue_of<Kind>();
  for (size_t i = 0; i < entries.size(); ++i) {
    const catalogue_entry& e = entries[i];
    if (has_code_tally(e)) map.entry_at[static_cast<size_t>(e.field_start)] = static_cast<std::int16_t>(i);
    if (has_value_tally(e)) map.entry_of_slot[static_cast<size_t>(e.tally_slot)] = static_cast<std::int16_t>(i);
  }
  return map;
}
constexpr entry_map foster_care_map = make_entry_map<'F'>();
constexpr entry_map adoption_map = make_entry_map<'A'>();

// The first entry of a log of `size` entries, `counted` so far, still to be
// read from `place`: older ones have been written over.
std::uint64_t find_first_unread(std::uint64_t place, std::uint64_t counted, std::uint64_t size) {
  return std::max(place, counted - std::min(counted, size));
}

}  // namespace

invalid_log_place log_invalid_codes(tally_store& store) {
  store.unlisted_codes.wanted = true;
  // What the walk widened the code columns by is not logged: back to their
  // ranges.
  reset_code_ranges(store);
  return {store.invalid_texts.counted, store.unlisted_codes.counted};
}

int find_invalid_fields(const tally_store& store, line_text record, invalid_log_place& place, invalid_field* fields) {
  const bool foster_care = store.report_kind == 'F';
  const entry_map& map = foster_care ? foster_care_map : adoption_map;
  const catalogue_entry* entries = foster_care ? catalogue.foster_care.data() : catalogue.adoption.data();
  int count = 0;
  const unlisted_code_log& codes = store.unlisted_codes;
  for (std::uint64_t n = find_first_unread(place.codes, codes.counted, unlisted_log_size); n < codes.counted; ++n) {
    const int offset = codes.offsets[n % unlisted_log_size];
    const int entry = offset < tallied_end ? map.entry_at[static_cast<size_t>(offset)] : -1;
    if (entry >= 0) fields[count++] = {entry, offset, 1, invalid_reason::not_allowed_code};
  }
  const invalid_text_log& texts = store.invalid_texts;
  for (std::uint64_t n = find_first_unread(place.texts, texts.counted, invalid_log_size); n < texts.counted; ++n) {
    const int entry = map.entry_of_slot[static_cast<size_t>(texts.tallies[n % invalid_log_size] - store.value_tallies)];
    if (entry < 0) continue;  // not a tally of this report
    const catalogue_entry& e = entries[static_cast<size_t>(entry)];
    const std::string_view text = cut_span(record, e.field_start, e.field_width);
    fields[count++] = {entry, e.field_start, static_cast<int>(text.size()),
                       find_invalid_reason(e, text, store.calendar.today)};
  }
  place = {texts.counted, codes.counted};
  return count;
}

void count_invalid_records(tally_store& store) { store.invalid_records.wanted = true; }
