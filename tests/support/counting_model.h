// A plain, slow counter of a data file, sharing no code with the program:
// it finds the sections, cuts and classifies every field and counts it in
// maps keyed by the field's text, then gives each section's rows as the
// frequency tables hold them. Tests hold the program's tables to it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// The local date of the run: no date after it is valid.
struct model_date {
  int year = 0, month = 0, day = 0;
};

// One row of a frequency table, without its title and label.
struct model_row {
  std::string kind;   // "value", "band", "summary", "not reported", "invalid", "reported" or "total"
  std::string value;  // as the tables write it; empty for the count rows
  long long frequency = 0;
  bool operator==(const model_row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const model_row& row);

struct model_section {
  std::string label;  // as its heading shows it: "3", "05", "08a"; a race summary "08"
  std::vector<model_row> rows;
};

struct model_report {
  bool written = false;
  std::vector<model_section> sections;
  long long records = 0;
};

struct model_reports {
  model_report foster_care, adoption;
  // Distinct texts counted in the five-character value fields (county code
  // and amounts), valid and invalid: how far a file stretched the tallies.
  size_t county_texts = 0, foster_care_amount_texts = 0, adoption_amount_texts = 0;
};

// What a field of a record holds, for tests that make records.
enum class model_field_kind { not_tallied, code, race, county, value, date, amount };
struct model_field {
  int element, start, width;
  model_field_kind kind;
};
// Every field of a record of the report kind ('F' or 'A'), in column order.
std::vector<model_field> list_record_fields(char kind);

// Counts the bytes of a data file as a run on `date` does.
model_reports count_data_file(const std::string& data, model_date date);
