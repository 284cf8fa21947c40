// Random data files for the tests that hold the program to the counting
// model (support/counting_model.h): whole files, or the records of one
// section for tests that put files together themselves.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support/counting_model.h"

struct file_plan {
  unsigned long long seed;
  long records;       // per section
  bool wide = false;  // every five-character field opens with 65,537 distinct values
};

void PrintTo(const file_plan& plan, std::ostream* os);

// The opening runs of distinct values of a file's five-character fields;
// -1 for a ladder.
using run_lengths = std::vector<long>;

// A whole data file: lines before the first marker, both sections in
// either order, and lines after them that are never read. No date in it
// depends on the day of `today`, only on its year.
std::string make_data_file(const file_plan& plan, model_date today, run_lengths& runs);

// The records of one section of the report kind ('F' or 'A'), drawn as
// make_data_file draws a section's, without their line ends.
std::vector<std::string> make_section_records(unsigned long long seed, char kind, long records, model_date today);

// Records of the report kind ('F' or 'A') whose invalid texts and codes
// first appear all along, without their line ends: every tenth record
// brings a new one to each value, date and code field, and every tenth
// after the fifth repeats one met earlier; padded and full-width digits of
// equal value in between.
std::vector<std::string> make_fresh_invalid_records(char kind, int count);
