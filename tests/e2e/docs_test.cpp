// The README and the manual against the program: the README's length and
// where its three questions stand, and the sizes and counts both give for
// the sample data, each from a run of the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_support.h"

namespace {

std::string read_doc(const std::string& name) { return read_file(std::string(MORVEL_SOURCE_DIR) + "/" + name); }

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A copy of the sample data in dir/build/sample, as the Quick start makes it.
void copy_sample(const scratch_dir& dir) {
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  ASSERT_EQ(mkdir(dir.file("build").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("build/sample").c_str(), 0755), 0);
  for (const std::string& f : list_dir(examples)) write_file(dir.file("build/sample/" + f), read_file(examples + "/" + f));
}

// The number the text gives where `pattern` (one group) matches; -1 when it
// does not.
long long find_figure(const std::string& text, const char* pattern) {
  std::smatch found;
  if (!std::regex_search(text, found, std::regex(pattern))) return -1;
  return std::stoll(found[1].str());
}

TEST(Docs, TheReadmeIsShortAndAnswersEachQuestionInItsFirstLines) {
  const std::vector<std::string> lines = split_lines(read_doc("README.md"));
  EXPECT_LE(lines.size(), 250u);
  const std::pair<const char*, const char*> questions[] = {
      {"### Where are the faults?", "--invalid-list"},
      {"### What changed since last period?", "--compare"},
      {"### Is this file fit to send?", "--rules"},
  };
  for (const auto& [heading, option] : questions) {
    size_t at = 0;
    while (at < lines.size() && lines[at] != heading) ++at;
    while (at < lines.size() && lines[at].find("morvel-freq " + std::string(option)) == std::string::npos) ++at;
    EXPECT_LT(at, 120u) << heading << ": its command is not within the first 120 lines";
  }
}

// The README shows what the Quick start's last command prints, with the
// reports' sizes.
TEST(Docs, TheQuickStartPrintsWhatTheReadmeShows) {
  const std::vector<std::string> lines = split_lines(read_doc("README.md"));
  size_t at = 0;
  while (at < lines.size() && lines[at] != "The last command prints") ++at;
  ASSERT_LT(at, lines.size());
  std::string shown;
  for (at += 2; at < lines.size() && (lines[at].empty() || lines[at].rfind("    ", 0) == 0); ++at)
    shown += lines[at].empty() ? "\n" : lines[at].substr(4) + "\n";
  while (shown.size() > 1 && shown.compare(shown.size() - 2, 2, "\n\n") == 0) shown.pop_back();
  scratch_dir dir;
  copy_sample(dir);
  program_result r = run_program_args(dir.path, {"build/sample/input.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ("\n" + shown, r.out);
}

// The counts and sizes the README and the manual give for the sample data.
TEST(Docs, TheSampleFiguresAreTheProgramsOwn) {
  const std::string readme = read_doc("README.md"), manual = read_doc("docs/manual.md");
  scratch_dir dir;
  copy_sample(dir);
  const std::string sample = dir.file("build/sample");
  program_result r = run_program_args(sample, {"--invalid-list", "invalid.csv", "--overview", "page.html", "input.txt",
                                               "fc_report.txt", "adoption_report.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const long long rows = static_cast<long long>(split_lines(read_file(sample + "/invalid.csv")).size()) - 1;
  EXPECT_EQ(find_figure(readme, R"(one row\s+\((\d+) here\))"), rows) << "the README's rows of invalid.csv";
  struct stat page;
  ASSERT_EQ(stat((sample + "/page.html").c_str(), &page), 0);
  const long long stated = find_figure(manual, R"((\d+) KB for the sample\s+data)");
  EXPECT_NEAR(static_cast<double>(stated), page.st_size / 1000.0, 1.0) << "the manual's size of the sample's page";
}

}  // namespace
