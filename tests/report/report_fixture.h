// A fixture for printer tests: a scratch working folder with reference
// files, and the report writer's file captured into a string.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "reference/reference_files.h"
#include "report/report_writer.h"
#include "support/run_support.h"

class report_fixture : public scratch_folder_fixture {
 protected:
  void SetUp() override {
    scratch_folder_fixture::SetUp();
    set_county_state(references, "22");
    out.file = std::tmpfile();
  }
  void TearDown() override {
    drop_report_text(out);
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    scratch_folder_fixture::TearDown();
  }
  // Everything written to the report so far; the capture starts afresh.
  std::string written() {
    flush_report(out);
    std::fflush(out.file);
    std::rewind(out.file);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out.file)) > 0) text.append(buf, n);
    std::fclose(out.file);
    out.file = std::tmpfile();
    return text;
  }
  static std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

  reference_data references;
  report_writer out;  // writes to a temporary file that written() reads
};
