// A fixture for printer tests: a scratch working folder with reference
// files, and report_file captured into a string.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "reference/reference_files.h"
#include "report/format.h"
#include "support/run_support.h"

class report_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_dir = here;
    write_reference_files(dir.path);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    reset_reference_state();
    set_county_state("22");
    report_file = std::tmpfile();
  }
  void TearDown() override {
    drop_report_text();
    if (report_file) std::fclose(report_file);
    report_file = nullptr;
    reset_reference_state();
    if (chdir(old_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_dir;
  }
  // Everything written to the report so far; the capture starts afresh.
  std::string written() {
    flush_report();
    std::fflush(report_file);
    std::rewind(report_file);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, report_file)) > 0) text.append(buf, n);
    std::fclose(report_file);
    report_file = std::tmpfile();
    return text;
  }
  static std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

  scratch_dir dir;
  std::string old_dir;
};
