// The reports of a generated file (with damaged, short and odd lines) must
// stay byte for byte what the first complete build wrote; the expected
// reports are kept in tests/data/generated and never regenerated here.
#include <gtest/gtest.h>

#include <string>

#include "support/run_support.h"

namespace {

TEST(GoldenReports, GeneratedFileGivesTheKeptReports) {
  const std::string data = std::string(MORVEL_SOURCE_DIR) + "/tests/data/generated";
  scratch_dir dir;
  for (const char* name : {"input.txt", "elements_race", "county_names"})
    write_file(dir.file(name), read_file(data + "/" + name));
  // No date in the file lies between the day the reports were kept and any
  // day this test can run on, so the run's clock does not matter here.
  program_result r = run_program(dir.path, "input.txt\nfc_report.txt\nadoption_report.txt\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(after_date_line(read_file(dir.file("fc_report.txt"))),
            after_date_line(read_file(data + "/expected_fc_report.txt")));
  EXPECT_EQ(after_date_line(read_file(dir.file("adoption_report.txt"))),
            after_date_line(read_file(data + "/expected_adoption_report.txt")));
}

}  // namespace
