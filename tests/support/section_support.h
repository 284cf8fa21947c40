// Sections of the report model made from small hand-made tallies, as the
// report pass makes them, for the tests of the model and of the outputs
// that render it.
#pragma once

#include <gtest/gtest.h>

#include "format/catalogue.h"
#include "model/section_model.h"

// The catalogue entry of a report's element (or position) and section kind.
inline const catalogue_entry& find_test_entry(char report_kind, int number, section_kind section) {
  for (const catalogue_entry& e : find_catalogue(report_kind))
    if (e.number == number && e.section == section) return e;
  ADD_FAILURE() << "no entry " << report_kind << ' ' << number;
  return find_catalogue(report_kind).front();
}

// A section's model and the rows it reads, which stay where they are made.
struct made_section {
  section_model model;
  live_rows rows;

  made_section() = default;
  made_section(const made_section&) = delete;
  made_section& operator=(const made_section&) = delete;

  // Makes the model of the report's entry from `source`: false when it is
  // not made (not shown, or a reference file missing).
  bool make(char report_kind, const catalogue_entry& entry, section_source source, reference_data& references,
            const model_options& options = {}) {
    model = section_model{};
    model.report_kind = report_kind;
    rows = live_rows{};
    return make_section_model(entry, source, references, options, &model, &rows) == section_outcome::made;
  }
};
