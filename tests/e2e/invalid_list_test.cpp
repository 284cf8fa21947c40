// The invalid-value listing of the built program: its rows against the
// invalid counts of the reports and the lines of the input, the names it
// may not be written under, and what a failed run leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "format/catalogue.h"
#include "support/run_support.h"

namespace {

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r'))) s.pop_back();
  return s;
}

// (report, element label, text) -> count.
using invalid_counts = std::map<std::tuple<std::string, std::string, std::string>, long long>;

// The invalid rows of a report, section by section: a row is seven blanks,
// the text, blanks, the count and (but for the county section) the
// percentage. Texts are compared with
// trailing white space removed, as the row's padding hides it.
invalid_counts read_report_invalids(const std::string& report, const std::string& kind) {
  invalid_counts counts;
  std::string label;
  bool in_block = false;
  size_t pos = 0;
  const std::string heading = kind + " Element #";
  while (pos < report.size()) {
    size_t end = report.find('\n', pos);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind(heading, 0) == 0) {
      label = line.substr(heading.size(), line.find(':') - heading.size());
      in_block = false;
      continue;
    }
    if (line.rfind("       Invalid Values", 0) == 0 || line.rfind("       Invalid Data", 0) == 0) {
      in_block = true;
      continue;
    }
    if (!in_block || line.empty()) continue;
    if (line.rfind("       Reported", 0) == 0) {
      in_block = false;
      continue;
    }
    // From the right: the percentage (none in the county section), blanks,
    // the count, blanks, the text.
    size_t p = label == "3" ? line.size() : line.find_last_of(' ');
    size_t count_end = line.find_last_not_of(' ', p - 1);
    size_t count_start = line.find_last_of(' ', count_end) + 1;
    std::string text = trim_right(line.substr(7, count_start - 7));
    counts[{kind, label, text}] += std::stoll(line.substr(count_start, count_end + 1 - count_start));
  }
  return counts;
}

// The lines of a file as the program reads them: a carriage return before
// the line feed (or at the very end) dropped, the text cut at its first NUL.
std::vector<std::string> read_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = line.substr(0, line.find('\0'));
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// The catalogue entry of a heading label ("3", "05", "08a").
const catalogue_entry* find_entry(char kind, const std::string& label) {
  for (const catalogue_entry& e : find_catalogue(kind)) {
    if (e.kind == tally_kind::race_summary || e.kind == tally_kind::race_combinations) continue;
    int element = e.kind == tally_kind::position ? e.number / 10 : e.number;
    std::string l = std::to_string(element);
    if (e.section != section_kind::county && l.size() < 2) l.insert(l.begin(), '0');
    if (e.kind == tally_kind::position) l += static_cast<char>('a' + e.number % 10);
    if (l == label) return &e;
  }
  return nullptr;
}

const std::vector<std::string> header = {"report", "line", "element", "title", "text", "reason"};

void check_listing_against_reports(const std::string& dir) {
  std::vector<std::vector<std::string>> rows = parse_csv(read_file(dir + "/list.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], header);
  std::vector<std::string> lines = read_lines(read_file(dir + "/input.txt"));

  invalid_counts listed;
  long long last_line = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i];
    ASSERT_EQ(row.size(), 6u) << "row " << i;
    char kind = row[0] == "Foster Care" ? 'F' : 'A';
    long long line = std::stoll(row[1]);
    EXPECT_GE(line, last_line) << "rows follow the input lines";
    last_line = line;
    const catalogue_entry* e = find_entry(kind, row[2]);
    ASSERT_TRUE(e) << row[2];
    ASSERT_LE(line, static_cast<long long>(lines.size()));
    const std::string& held = lines[static_cast<size_t>(line - 1)];
    std::string field = static_cast<size_t>(e->field_start) < held.size()
                            ? held.substr(static_cast<size_t>(e->field_start), static_cast<size_t>(e->field_width))
                            : std::string();
    EXPECT_EQ(row[4], field) << "line " << line << " element " << row[2];
    EXPECT_FALSE(row[5].empty());
    // The county section fills a short code with zeros.
    std::string text = row[4];
    if (e->section == section_kind::county && text.size() < 5) text.insert(0, 5 - text.size(), '0');
    ++listed[{row[0], row[2], trim_right(text)}];
  }
  // A file with one section gets one report.
  invalid_counts reported;
  for (const auto& [name, report] : {std::pair{"/fc.txt", "Foster Care"}, std::pair{"/ad.txt", "Adoption"}})
    if (file_exists(dir + name))
      for (const auto& [key, count] : read_report_invalids(read_file(dir + name), report)) reported[key] += count;
  EXPECT_EQ(listed, reported);
}

TEST(InvalidList, RowsMatchTheReportsAndTheInputLines) {
  const std::vector<std::string> sources = list_input_folders();
  for (const std::string& src : sources) {
    SCOPED_TRACE(src);
    scratch_dir dir;
    copy_input_folder(src, dir.path);
    program_result r = run_program_args(dir.path, {"--invalid-list", "list.csv", "input.txt", "fc.txt", "ad.txt"});
    if (r.status != 0) {
      // A case made to fail leaves no listing.
      EXPECT_FALSE(file_exists(dir.file("list.csv")));
      continue;
    }
    check_listing_against_reports(dir.path);
  }
}

TEST(InvalidList, TitlesAndReasonsOfHandMadeRecords) {
  scratch_dir dir;
  write_reference_files(dir.path);
  std::string f = blank_record('F');
  put_at(f, 1, "22202409");
  put_at(f, 9, "2a,01");     // county code, not a number
  put_at(f, 26, "20230231");  // element 5, no such day
  put_at(f, 34, "2024AB01");  // element 6, not a date
  put_at(f, 42, "7");         // element 7, not an allowed code
  put_at(f, 45, "\"");        // race flag 08c
  put_at(f, 58, "18991231");  // element 18, before 1900
  put_at(f, 66, "4x");        // element 19, not a number
  std::string a = blank_record('A');
  put_at(a, 1, "22202409");
  put_at(a, 22, "209912");    // element 5, after the run date
  put_at(a, 28, "1");
  write_file(dir.file("input.txt"), "@FC\ndropped\n" + f + "\n$AD\ndropped\n" + a + "\n" + a + "\n#END\n");
  program_result r = run_program_args(dir.path, {"input.txt", "fc.txt", "ad.txt", "--invalid-list=list.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("list.csv")),
            "report,line,element,title,text,reason\n"
            "Foster Care,3,3,Title of F 03,\"2a,01\",not a number\n"
            "Foster Care,3,05,Title of F 05,20230231,not a calendar date\n"
            "Foster Care,3,06,Title of F 06,2024AB01,not a date\n"
            "Foster Care,3,07,Title of F 07,7,not an allowed code\n"
            "Foster Care,3,08c,Child's Race - Black or African American,\"\"\"\",not an allowed code\n"
            "Foster Care,3,18,Title of F 18,18991231,before 1900\n"
            "Foster Care,3,19,Title of F 19,4x,not a number\n"
            "Adoption,6,05,Title of A 05,209912,after the run date\n"
            "Adoption,7,05,Title of A 05,209912,after the run date\n");
  check_listing_against_reports(dir.path);
}

// The line numbers of the rows, over gaps of every size and where a number
// gains a digit.
TEST(InvalidList, RowsGiveTheirLineNumbersAcrossGapsAndDigits) {
  scratch_dir dir;
  write_reference_files(dir.path);
  std::string good = blank_record('F');
  put_at(good, 1, "22202409");
  std::string bad = good;
  put_at(bad, 42, "7");  // element 7, not an allowed code
  const std::vector<long long> bad_lines = {3, 4, 9, 10, 11, 99, 100, 998, 999, 1000, 1999, 2000, 3000, 9999, 10000};
  std::string input = "@FC\ndropped\n";
  for (long long line = 3, at = 0; line <= 10001; ++line) {
    bool is_bad = at < static_cast<long long>(bad_lines.size()) && bad_lines[static_cast<size_t>(at)] == line;
    input += (is_bad ? bad : good) + "\n";
    if (is_bad) ++at;
  }
  write_file(dir.file("input.txt"), input + "#END\n");
  program_result r = run_program_args(dir.path, {"input.txt", "fc.txt", "ad.txt", "--invalid-list=list.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = "report,line,element,title,text,reason\n";
  for (long long line : bad_lines)
    expected += "Foster Care," + std::to_string(line) + ",07,Title of F 07,7,not an allowed code\n";
  EXPECT_EQ(read_file(dir.file("list.csv")), expected);
}

TEST(InvalidList, NeverWrittenOverAFileTheRunNeedsOrWrites) {
  struct name_case {
    const char* name;
    std::vector<std::string> reports;
    const char* why;
  };
  const name_case cases[] = {
      {"input.txt", {"fc.txt", "ad.txt"}, "is the input file"},
      {"./input.txt", {"fc.txt", "ad.txt"}, "is the input file"},
      {"hard-link.txt", {"fc.txt", "ad.txt"}, "is the input file"},
      {"elements_race", {"fc.txt", "ad.txt"}, "is a reference file"},
      {"./county_names", {"fc.txt", "ad.txt"}, "is a reference file"},
      {"fc.txt", {"fc.txt", "ad.txt"}, "is a report"},
      {"./ad.txt", {"fc.txt", "ad.txt"}, "is a report"},
      {"link-to-fc", {"fc.txt", "ad.txt"}, "is a report"},
      {"out.csv", {"sub/../out.csv", "ad.txt"}, "is a report"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
    ASSERT_EQ(link(dir.file("input.txt").c_str(), dir.file("hard-link.txt").c_str()), 0);
    ASSERT_EQ(symlink("fc.txt", dir.file("link-to-fc").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    std::vector<std::string> before = list_dir(dir.path);
    program_result r =
        run_program_args(dir.path, {"--invalid-list", c.name, "input.txt", c.reports[0], c.reports[1]});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, progress_line_ended);
    EXPECT_EQ(r.err, std::string("\nUnable to open invalid-value list ") + c.name + ".\n" + c.name + " " + c.why +
                         ".\nTerminating program.\n");
    EXPECT_EQ(list_dir(dir.path), before) << "no file is created";
    EXPECT_EQ(read_file(dir.file("input.txt")), one_record_input_with_invalid_code());
  }
}

TEST(InvalidList, AFailedRunLeavesNoListingAndAnOldOneUnchanged) {
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
  write_file(dir.file("list.csv"), "kept\n");
  unlink(dir.file("county_names").c_str());
  program_result r = run_program_args(dir.path, {"--invalid-list", "list.csv", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(read_file(dir.file("list.csv")), "kept\n");
  for (const std::string& f : list_dir(dir.path)) EXPECT_EQ(f.find(".morvel-"), std::string::npos) << f;

  // A run that succeeds replaces it.
  write_reference_files(dir.path);
  r = run_program_args(dir.path, {"--invalid-list", "list.csv", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("list.csv")),
            "report,line,element,title,text,reason\nFoster Care,3,07,Title of F 07,9,not an allowed code\n");
}

// A listing of some 9 MB, written to its file in many pieces while the
// run reads: every row in order; and on a disk that fills in the middle of
// it, the run's message and the earlier listing left as it was.
TEST(InvalidList, ALargeListingIsWholeOrNotThere) {
  const int records = 170000;
  std::string f = blank_record('F');
  put_at(f, 1, "22202409");
  put_at(f, 42, "9");
  std::string input = "@FC\ndropped\n", expected = "report,line,element,title,text,reason\n";
  for (int i = 0; i < records; ++i) {
    input += f + "\n";
    expected += "Foster Care," + std::to_string(i + 3) + ",07,Title of F 07,9,not an allowed code\n";
  }
  input += "#END\n";
  ASSERT_GT(expected.size(), 9000000u);
  struct listing_case {
    const char* what;
    std::string faults;
    int status;
    std::string err;
  };
  const listing_case cases[] = {
      {"written whole", "", 0, ""},
      {"the disk fills at 5 MB", "write_fails=5000000", 255,
       "\nUnable to write invalid-value list list.csv.\nTerminating program.\n"},
  };
  for (const listing_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), input);
    write_file(dir.file("list.csv"), "kept\n");
    program_result r = run_program(dir.path, "", c.faults.empty() ? "" : with_faults(c.faults),
                                   " --invalid-list list.csv input.txt fc.txt ad.txt");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    std::string listing = read_file(dir.file("list.csv"));
    if (c.status == 0)
      EXPECT_TRUE(listing == expected) << "the listing differs, " << listing.size() << " bytes";
    else
      EXPECT_EQ(listing, "kept\n");
    for (const std::string& name : list_dir(dir.path)) EXPECT_EQ(name.find(".morvel-"), std::string::npos) << name;
  }
}

class InvalidListWriteFailure : public ::testing::TestWithParam<skip_reason> {};

TEST_P(InvalidListWriteFailure, EndsTheRunWithItsMessage) {
  const skip_reason skip = find_dev_full_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
  program_result r = run_program_args(dir.path, {"--invalid-list", "/dev/full", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to write invalid-value list /dev/full.\nTerminating program.\n");
}

INSTANTIATE_TEST_SUITE_P(, InvalidListWriteFailure, ::testing::Values(find_dev_full_skip_reason()), skip_reason_name());

}  // namespace
