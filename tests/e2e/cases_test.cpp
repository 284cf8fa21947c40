// Runs every worked case (input files, answers, expected outcome) and
// compares every byte of what the run leaves.
#include <gtest/gtest.h>

#include <string>

#include "support/run_support.h"

namespace {

// Only trailing newlines and spaces go. A status file holding "0\n" becomes "0" and so equals
// std::to_string of the exit status; the stdout and stderr texts are compared untrimmed.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

const std::string cases_root = MORVEL_SHARED_CASES;

std::vector<std::string> find_cases() {
  std::vector<std::string> cases;
  // A directory without expected/status is passed over without a word, so a case takes part only
  // once that file exists.
  for (const std::string& name : list_dir(cases_root))
    if (file_exists(cases_root + "/" + name + "/expected/status")) cases.push_back(name);
  return cases;
}

// The first reason that holds is returned, so the order decides what is reported. An empty message
// means the tests can run; the caller tests the message, not the name.
skip_reason find_skip_reason() {
  if (find_cases().empty())
    return {"SkippedNoWorkedCases", "no worked cases at " + cases_root + " (a clone without ../shared)"};
  if (MORVEL_WITH_ASAN)
    return {"SkippedUnderAddressSanitizer", "faketime does not work under AddressSanitizer"};
  if (!faketime_usable()) return {"SkippedNoFaketime", "the worked cases need faketime (apt-get install faketime)"};
  return {"Runs", ""};
}

class WorkedCases : public ::testing::TestWithParam<skip_reason> {};

// The parameter names why the test is skipped, as found when the tests were
// listed; the test looks again when it runs.
TEST_P(WorkedCases, EveryCaseMatchesByteForByte) {
  const skip_reason skip = find_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  const std::string& root = cases_root;
  const std::vector<std::string> cases = find_cases();

  for (const std::string& name : cases) {
    SCOPED_TRACE("case " + name);
    const std::string src = root + "/" + name;
    scratch_dir dir;
    // The answers are handed to run_program instead of being copied, and the expected outcome
    // stays out of the scratch directory, so neither turns up in the listings below.
    for (const std::string& f : list_dir(src))
      if (f != "expected" && f != "answers.txt") write_file(dir.file(f), read_file(src + "/" + f));
    // Taken after the inputs are copied and before the run, so that afterwards an input can be
    // told from a file the program made.
    std::vector<std::string> before = list_dir(dir.path);

    program_result r = run_program(dir.path, read_file(src + "/answers.txt"), case_clock);

    const std::string expected = src + "/expected";
    EXPECT_EQ(r.out, read_file(expected + "/stdout"));
    EXPECT_EQ(r.err, read_file(expected + "/stderr"));
    EXPECT_EQ(std::to_string(r.status), trim(read_file(expected + "/status")));
    std::vector<std::string> after = list_dir(dir.path);
    for (const std::string& f : list_dir(expected)) {
      // These three were compared above; they are captures of the run, and the program leaves no
      // files of these names.
      if (f == "stdout" || f == "stderr" || f == "status") continue;
      EXPECT_TRUE(file_exists(dir.file(f))) << f << " was not written";
      EXPECT_EQ(read_file(dir.file(f)), read_file(expected + "/" + f)) << f << " differs";
    }
    // Nothing besides the expected reports is created, and the inputs are unchanged.
    for (const std::string& f : after) {
      // An expected report or an input may be there; a leftover temporary file, for example, would
      // be in neither place and fails the case.
      bool known = file_exists(expected + "/" + f) ||
                   std::find(before.begin(), before.end(), f) != before.end();
      EXPECT_TRUE(known) << "unexpected file " << f;
    }
    for (const std::string& f : before)
      EXPECT_EQ(read_file(dir.file(f)), read_file(src + "/" + f)) << f << " changed";
  }
}

INSTANTIATE_TEST_SUITE_P(, WorkedCases, ::testing::Values(find_skip_reason()), skip_reason_name());

}  // namespace
