// The frequency tables: every row of every section, rendered from the
// report model into a CSV file as the sections come.
#pragma once

#include <string>

#include "model/section_model.h"
#include "output/output_file.h"

class frequency_tables : public section_renderer {
 public:
  void render_report_start(const report_model&) override {}
  void render_section(const report_model& report, const section_model& section) override;

  bool file_open = false;
  output_file file;
  std::string pending;  // rows not yet handed to the file
};

// Opens the tables file under `name`, with its header row to come; from
// then on rows go to it. A file written in place keeps what it held until
// the first rows are written. The caller checks the name. False when
// the file cannot be opened.
bool open_tables_file(frequency_tables& tables, const std::string& name);
// Hands every row written so far to the file: false when that fails (a full
// disk). True when no tables file is open.
bool ready_tables_file(frequency_tables& tables);
// The tables file, every row handed to it, for the run to put in place
// with its other outputs; null when no tables file is open.
output_file* find_tables_file(frequency_tables& tables);
// Ends the tables file: one that was not put in place is dropped, and a
// file of its name is left as it was.
void close_tables_file(frequency_tables& tables);
