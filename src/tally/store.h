// The tally store: every tally of both reports. Entries of the two
// catalogues marked as shared use one tally object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/catalogue.h"
#include "tally/code_tally.h"
#include "tally/date_tally.h"
#include "tally/race.h"
#include "tally/simd.h"
#include "tally/value_tally.h"

// One tally per slot of the catalogues.
constexpr int code_tally_count = code_tally_slots;
constexpr int value_tally_count = value_tally_slots;  // value and date tallies

// The records of a pass that hold at least one invalid value, counted by
// the walk while `wanted`.
struct invalid_record_count {
  bool wanted = false;
  std::uint64_t counted = 0;
};

// The tallies of one pass: every tally of its report, the race groups, the
// logs of the invalid texts and codes met, the count of the records that
// held one, and the calendar that dates are checked against. The tallies
// point into the store: it stays where it is made.
struct tally_store {
  char report_kind = 0;
  code_tally code_tallies[code_tally_count];
  value_tally value_tallies[value_tally_count];
  race_groups races;
  invalid_text_log invalid_texts;
  node_lookup_queue invalid_lookups;
  unlisted_code_log unlisted_codes;
  invalid_record_count invalid_records;
  code_window_ranges code_ranges;
  date_calendar calendar;
  // The byte-parallel code the walk runs, chosen when the store is made.
  simd_level simd = simd_level::scalar;

  tally_store() = default;
  tally_store(const tally_store&) = delete;
  tally_store& operator=(const tally_store&) = delete;
};

// Makes the store hold the empty tallies of the report kind ('F', any other
// character adoption), dates checked against `today`. The walk runs the
// widest byte-parallel code the processor has, or the level that the
// environment variable MORVEL_SIMD_LEVEL (scalar, sse2, avx2) asks for
// when it is not wider: a switch for tests.
void create_tallies(tally_store& store, char report_kind, run_date today);

// The distinct texts the store's value and date tallies hold (their nodes).
size_t count_distinct_texts(const tally_store& store);
