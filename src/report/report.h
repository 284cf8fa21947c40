// The text report: a renderer of the report model that writes the header
// and every section of a report, in the order of its catalogue.
#pragma once

#include <string_view>

#include "model/section_model.h"
#include "report/report_writer.h"
#include "report/header.h"

class text_report : public section_renderer {
 public:
  // Writes through `out`; the header names the input as `input_name`.
  text_report(report_writer& out, std::string_view input_name) : out_(out), input_name_(input_name) {}

  void render_report_start(const report_model& report) override;
  void render_section(const report_model& report, const section_model& section) override;

 private:
  report_writer& out_;
  std::string_view input_name_;
};
