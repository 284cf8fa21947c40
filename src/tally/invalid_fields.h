// The invalid values of a record just walked: which of its fields hold one,
// read from what the walk noted in the store's logs (for the invalid-value
// listing), and the walk's own count of the records that hold one (for the
// overview page).
#pragma once

#include <cstdint>

#include "tally/field.h"
#include "tally/invalid_reason.h"
#include "tally/store.h"

// A field of a record that holds an invalid value.
struct invalid_field {
  int entry;   // its index in the report's catalogue (find_catalogue)
  int start;   // its text is the record line's [start, start + length)
  int length;  // shorter than the field where the line ends inside it
  invalid_reason reason;
};

// How far the store's logs of invalid texts and codes have been read.
struct invalid_log_place {
  std::uint64_t texts = 0;
  std::uint64_t codes = 0;
};

// At most what one reading of the logs finds: both logs whole.
constexpr int invalid_field_limit = static_cast<int>(invalid_log_size + unlisted_log_size);

// From now on the walk of `store` logs every invalid code it meets, and the
// code columns accept no more than their ranges. Returns the logs' ends, the
// place to read the next record's fields from.
invalid_log_place log_invalid_codes(tally_store& store);

// Whether the walk has logged an invalid text or code since `place`.
inline bool logged_since(const tally_store& store, const invalid_log_place& place) {
  return place.codes != store.unlisted_codes.counted || place.texts != store.invalid_texts.counted;
}

// The invalid fields of the record just walked into `store` (which logs its
// invalid codes: log_invalid_codes), from what the walk logged since
// `place`, codes first, each kind in the order met; `place` moves to the
// logs' ends. `fields` has room for invalid_field_limit. Returns how many.
int find_invalid_fields(const tally_store& store, line_text record, invalid_log_place& place, invalid_field* fields);

// From now on the walk of `store` counts in store.invalid_records.counted
// the records that hold at least one invalid value: a code or race flag
// outside its range, a value that is not a number, a date that is not a
// valid date.
void count_invalid_records(tally_store& store);
