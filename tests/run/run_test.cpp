// End-to-end runs of the built program: how sections are found and closed,
// what each run prints and returns, and the order of report sections.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/run_support.h"

namespace {

// These names answer the three prompts in order: input, foster care report, adoption report.
// run_on opens the same names afterwards, so the two must be changed together.
const std::string answers = "in.txt fc.txt ad.txt\n";

// Positions given to put_at count from 1, so 42 is offset 41 in the layout tables of the counting
// model. The eight characters at position 1 fill two elements: state 22 and period 202409.
std::string fc_record(const std::string& sex) {
  std::string r = blank_record('F');
  put_at(r, 1, "22202409");
  put_at(r, 42, sex);  // element 7
  return r;
}

// The period differs from the one in fc_record, which lets the header test tell whose record a
// report took it from.
std::string ad_record(const std::string& sex) {
  std::string r = blank_record('A');
  put_at(r, 1, "22202412");
  put_at(r, 28, sex);  // element 6
  return r;
}

// The heading labels ("3", "05", "08a", ...) and Total counts of a report,
// section by section.
struct section {
  std::string label;
  // Stays -1 until a Total line follows the heading, so a section that lacks one cannot pass for a
  // count of 0.
  long long total;
};
// Goes line by line: a heading opens a new section, and a Total line fills in the section opened
// last.
std::vector<section> read_sections(const std::string& report) {
  std::vector<section> sections;
  std::regex heading("(Foster Care|Adoption) Element #([0-9]+[a-f]?): ");
  std::regex total("^Total:[ \t]*([0-9]+)");
  size_t pos = 0;
  while (pos < report.size()) {
    size_t end = report.find('\n', pos);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(pos, end - pos);
    std::smatch m;
    if (std::regex_search(line, m, heading)) sections.push_back({m[2], -1});
    // A Total before the first heading has no section to belong to and is skipped.
    if (std::regex_search(line, m, total) && !sections.empty()) sections.back().total = std::stoll(m[1]);
    // Steps over the line feed. After a last line without one, pos lands beyond the size and the
    // loop ends.
    pos = end + 1;
  }
  return sections;
}

// Records counted in a report: the Total of its first section.
long long records_in(const std::string& report) {
  std::vector<section> s = read_sections(report);
  // A text without headings gives -1, which differs from the 0 of a report that was written for a
  // section without records.
  return s.empty() ? -1 : s.front().total;
}

// The two flags come from the file system, so a test can tell a report that was never written from
// one whose text is empty.
struct outcome {
  program_result run;
  bool fc_written;
  bool ad_written;
  std::string fc;
  std::string ad;
};

// Each call works in its own directory, which goes out of scope on return. Everything a test looks
// at is therefore copied into the outcome first.
outcome run_on(const std::string& input) {
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("in.txt"), input);
  outcome o;
  o.run = run_program(dir.path, answers);
  o.fc_written = file_exists(dir.file("fc.txt"));
  o.ad_written = file_exists(dir.file("ad.txt"));
  o.fc = read_file(dir.file("fc.txt"));
  o.ad = read_file(dir.file("ad.txt"));
  return o;
}

// Each case gives the whole input and the record count expected in either report. In the @ case
// the adoption section holds A, @, d and F, which makes 4 records, because only $, # and % close a
// section. With two foster care sections, the search after the first meets another @ instead of $,
// so the run ends with 1 record and no adoption report.
TEST(SectionSearch, SectionsAreFoundAndClosedByTheirLines) {
  const std::string F = fc_record("1"), A = ad_record("2");
  struct {
    const char* name;
    std::string input;
    long long fc_records;  // -1: no foster care report
    long long ad_records;  // -1: no adoption report
  } cases[] = {
      {"foster care then adoption", "@\nd\n" + F + "\n" + F + "\n$\nd\n" + A + "\n", 2, 1},
      {"adoption closed by # then foster care", "$\nd\n" + A + "\n#\n@\nd\n" + F + "\n", 1, 1},
      {"adoption closed by % then foster care", "$\nd\n" + A + "\n%\n@\nd\n" + F + "\n" + F + "\n", 2, 1},
      {"an @ line inside the adoption section is a record", "$\nd\n" + A + "\n@\nd\n" + F + "\n", -1, 4},
      {"the line after the marker is dropped unread", "@\n$dropped\n" + F + "\n", 1, -1},
      {"only an adoption section", "x\n$\nd\n" + A + "\n" + A + "\n", -1, 2},
      {"two foster care sections: the second ends the run", "@\nd\n" + F + "\n#\n@\nd\n" + F + "\n" + F +
                                                                "\n#\n$\nd\n" + A + "\n",
       1, -1},
      {"lines before the first marker are passed over", "#\n%\n" + F + "\n@\nd\n" + F + "\n", 1, -1},
      {"a foster care section ended by % before the adoption marker", "@\nd\n" + F + "\n%\nz\n$\nd\n" + A +
                                                                          "\n#\n",
       1, 1},
      {"a section without records", "@\nd\n$\nd\n" + A + "\n", 0, 1},
      {"a marker on the last line", "@\nd\n" + F + "\n$", 1, 0},
      {"a marker and its dropped line only", "$\nd", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outcome o = run_on(c.input);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(o.run.err, "");
    // A count of 0 still expects a file: a section that was found gets its report even when it
    // holds no records.
    EXPECT_EQ(o.fc_written, c.fc_records >= 0);
    EXPECT_EQ(o.ad_written, c.ad_records >= 0);
    if (c.fc_records >= 0) {
      EXPECT_EQ(records_in(o.fc), c.fc_records);
    }
    if (c.ad_records >= 0) {
      EXPECT_EQ(records_in(o.ad), c.ad_records);
    }
  }
}

// Lines starting with # or % close a section but never open one, so this input has no section and
// neither report is created.
TEST(SectionSearch, NoMarkerEndsWithItsMessage) {
  outcome o = run_on("no markers here\n#\n%\n");
  EXPECT_EQ(o.run.status, 255);
  EXPECT_EQ(o.run.err, "\nNo Delimiters found in the Input file in.txt.\nTerminating program.\n");
  EXPECT_FALSE(o.fc_written);
  EXPECT_FALSE(o.ad_written);
}

// Compares the output as a whole, so one blank or line feed more or less fails the test.
TEST(Run, ConsoleDialogueOfASuccessfulRun) {
  outcome o = run_on("@\nd\n" + fc_record("1") + "\n");
  EXPECT_EQ(o.run.out,
            "\n\n\n Enter Input File Name       :  "
            "\n Enter Name of the output File for Foster Care :  "
            "\n Enter Name of the output File for Adoption    :  "
            "\n\n\n      Processing File...............");
  EXPECT_EQ(o.run.status, 0);
}

TEST(Run, MissingInputFileEndsWithItsMessage) {
  scratch_dir dir;
  write_reference_files(dir.path);
  // The last answer has no line end here, unlike the shared answers, and the run still gets as far
  // as opening the input.
  program_result r = run_program(dir.path, "absent.txt fc.txt ad.txt");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to open Input file absent.txt.\nTerminating program.\n");
  EXPECT_FALSE(file_exists(dir.file("fc.txt")));
}

TEST(Run, ReportInAMissingFolderEndsTheRun) {
  scratch_dir dir;
  write_reference_files(dir.path);
  // The input holds both sections, so a missing ad.txt shows that the run stopped and not that
  // there was nothing to report.
  write_file(dir.file("in.txt"), "@\nd\n" + fc_record("1") + "\n$\nd\n" + ad_record("1") + "\n");
  program_result r = run_program(dir.path, "in.txt nowhere/fc.txt ad.txt");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to open Foster Care report file nowhere/fc.txt.\nTerminating program.\n");
  EXPECT_FALSE(file_exists(dir.file("ad.txt")));  // the other section is not looked for
}

// The three records differ in how they end. The cut one keeps 12 characters: state, period and the
// first four of the five county characters, 2200. The report shows that county as 02200, and
// element 7 lies beyond the cut, so it counts as Not Reported.
TEST(LineFormat, LineEndsAreNotDataAndShortLinesHoldWhatIsThere) {
  std::string full = fc_record("1");
  put_at(full, 9, "22001");
  // The same record with CRLF, a record cut inside the county field, and a
  // last line without a line end.
  std::string input = "@\nd\n" + full + "\r\n" + full.substr(0, 12) + "\n" + fc_record("2");
  outcome o = run_on(input);
  EXPECT_EQ(records_in(o.fc), 3);
  EXPECT_NE(o.fc.find("       22001 Alder County " + std::string(12, ' ') + "         1\n"), std::string::npos);
  EXPECT_NE(o.fc.find("       02200  " + std::string(24, ' ') + "         1\n"), std::string::npos);
  // Element 7: codes 1 and 2 once each, the short line Not Reported, no
  // invalid character (no carriage return counted).
  size_t at = o.fc.find("Foster Care Element #07:");
  ASSERT_NE(at, std::string::npos);
  // Cuts the report from the heading of element 7 to that of 8a, so the rows checked below cannot
  // come from another section.
  std::string section = o.fc.substr(at, o.fc.find("Element #08a") - at);
  EXPECT_NE(section.find("       1 Male" + std::string(8, ' ') + "         1    33.33"), std::string::npos);
  EXPECT_NE(section.find("       2 Female" + std::string(6, ' ') + "         1    33.33"), std::string::npos);
  EXPECT_NE(section.find("\n       Not Reported           1    33.33\n"), std::string::npos);
  EXPECT_EQ(section.find("Invalid Values"), std::string::npos);
}

TEST(Header, EachReportShowsTheStateAndPeriodOfItsOwnFirstRecord) {
  std::string f = fc_record("1"), a = ad_record("1");
  put_at(a, 1, "99202503");  // a state code with no name
  // The second foster care record carries period 202412, and the header must still show 202409
  // from the first. State 22 is printed by name, while 99 has no name and is printed as the code
  // itself.
  outcome o = run_on("@\nd\n" + f + "\n" + ad_record("1") + "\n$\nd\n" + a + "\n");
  EXPECT_NE(o.fc.find("\nFile: in.txt\n\nState: Louisiana\n\n\n\n"), std::string::npos);
  EXPECT_NE(o.fc.find("Report Period Ending Date: 202409\n"), std::string::npos);
  EXPECT_NE(o.ad.find("\n\nState: 99\n\n\n\n" + std::string(18, ' ') + "MORVEL Adoption\n"), std::string::npos);
  EXPECT_NE(o.ad.find("Report Period Ending Date: 202503\n"), std::string::npos);

  // A section without records leaves the state and period empty.
  outcome empty = run_on("$\nd\n#\n");
  EXPECT_NE(empty.ad.find("\n\nState: \n"), std::string::npos);
  EXPECT_NE(empty.ad.find("Report Period Ending Date: \n"), std::string::npos);
}

// The section order typed from the catalogue tables of both reports.
std::vector<std::string> typed_order(bool foster_care, const std::vector<std::string>& races) {
  std::vector<std::string> order;
  // Both ends are included and numbers are padded to two digits: add(5, 7) gives 05, 06 and 07.
  auto add = [&](int from, int to) {
    for (int n = from; n <= to; ++n) {
      char label[8];
      std::snprintf(label, sizeof label, "%02d", n);
      order.push_back(label);
    }
  };
  // The six lettered labels are added in every case. The summary label follows them only when the
  // caller lists the element in races.
  auto add_race = [&](const std::string& element) {
    for (char p = 'a'; p <= 'f'; ++p) order.push_back(element + p);
    for (const std::string& r : races)
      if (r == element) order.push_back(element);  // its summary
  };
  if (foster_care) {
    // Typed by hand because this label has no leading zero, which add would put there.
    order.push_back("3");
    add(5, 7);
    add_race("08");
    add(9, 51);
    add_race("52");
    add(53, 53);
    add_race("54");
    add(55, 66);
  } else {
    add(4, 6);
    add_race("07");
    add(8, 24);
    add_race("25");
    add(26, 26);
    add_race("27");
    add(28, 37);
  }
  return order;
}

// Sets race flags in three elements, of which two have more than one flag. Only those two may have
// a summary section, placed directly after their lettered sections.
TEST(Catalogue, SectionsFollowTheCatalogueOrder) {
  std::string f = fc_record("1"), a = ad_record("1");
  put_at(f, 155, "110000");  // two races in foster care element 52
  put_at(a, 29, "100001");   // the sixth flag with another in adoption element 7
  put_at(a, 92, "010000");   // one race only in element 27: no summary
  outcome o = run_on("@\nd\n" + f + "\n$\nd\n" + a + "\n");
  std::vector<std::string> fc_labels, ad_labels;
  for (const section& s : read_sections(o.fc)) fc_labels.push_back(s.label);
  for (const section& s : read_sections(o.ad)) ad_labels.push_back(s.label);
  EXPECT_EQ(fc_labels, typed_order(true, {"52"}));
  EXPECT_EQ(ad_labels, typed_order(false, {"07"}));
}

// Counts the records of the sample input with a small state machine of its own, then holds the
// totals and labels of both reports against it.
TEST(Examples, SampleDataGivesBothReportsInCatalogueOrder) {
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  scratch_dir dir;
  for (const char* name : {"input.txt", "elements_race", "county_names"})
    write_file(dir.file(name), read_file(examples + "/" + name));
  program_result r = run_program(dir.path, read_file(examples + "/answers.txt"));
  ASSERT_EQ(r.status, 0) << r.err;

  // Count the records of each section as the line rules say.
  std::string input = read_file(dir.file("input.txt"));
  long long fc_records = 0, ad_records = 0;
  int state = 0;  // 0 outside, 1 dropped line next, 2 in a section
  char kind = 0;
  size_t pos = 0;
  while (pos < input.size()) {
    size_t end = input.find('\n', pos);
    if (end == std::string::npos) end = input.size();
    // An empty line gives 0, which matches no marker, so inside a section it is counted as a
    // record.
    char first = end > pos ? input[pos] : 0;
    // This test comes before the next one because a $ line may do both: it closes a foster care
    // section and opens the adoption section at once.
    if (state == 2 && (first == '$' || first == '#' || first == '%')) state = 0;
    if (state == 0 && (first == '@' || first == '$')) {
      kind = first;
      state = 1;
    } else if (state == 1) {
      state = 2;
    } else if (state == 2) {
      ++(kind == '@' ? fc_records : ad_records);
    }
    pos = end + 1;
  }
  // Without these lower bounds, a sample that lost its records could still pass with totals of 0.
  ASSERT_GT(fc_records, 100);
  ASSERT_GT(ad_records, 20);

  // The file names must be the ones given in the answers.txt of the examples.
  for (const auto& [file, records, foster_care] :
       {std::tuple{std::string("fc_report.txt"), fc_records, true}, {"adoption_report.txt", ad_records, false}}) {
    std::vector<section> sections = read_sections(read_file(dir.file(file)));
    std::vector<std::string> labels;
    for (const section& s : sections) {
      labels.push_back(s.label);
      // The label alone does not decide, since 07 is also a plain foster care section. There it
      // follows 06, while a summary follows a label with a letter, such as 07f.
      bool race_summary = s.label.size() == 2 && (s.label == "07" || s.label == "08" || s.label == "25" ||
                                                  s.label == "27" || s.label == "52" || s.label == "54") &&
                          labels.size() >= 2 && labels[labels.size() - 2].size() == 3;
      if (!race_summary) {
        EXPECT_EQ(s.total, records) << file << " section " << s.label;
      }
    }
    // The summaries are taken from the report itself, so the comparison below checks where they
    // stand and not which of them ought to appear. Comparing the first two characters keeps 09
    // after 08f from being taken for a summary.
    std::vector<std::string> with_races;
    for (size_t i = 1; i < labels.size(); ++i)
      if (labels[i].size() == 2 && labels[i - 1].size() == 3 && labels[i - 1].substr(0, 2) == labels[i])
        with_races.push_back(labels[i]);
    EXPECT_EQ(labels, typed_order(foster_care, with_races)) << file;
    EXPECT_FALSE(with_races.empty()) << file << " has no race summary";
  }
}

}  // namespace

namespace {

// The report name second leads over first to elements_race, which has been removed. Opening the
// report for writing would create the reference file through the links, so the run must refuse the
// name.
TEST(ReportNames, ALinkToAReferenceFileThatIsNotThereYetIsRefused) {
  scratch_dir dir;
  write_reference_files(dir.path);
  unlink(dir.file("elements_race").c_str());
  write_file(dir.file("in.txt"), "@\nd\n" + fc_record("1") + "\n");
  ASSERT_EQ(symlink("elements_race", dir.file("first").c_str()), 0);
  // Two links, one of them spelled with ./, mean that neither comparing names nor following a
  // single link is enough to find the target.
  ASSERT_EQ(symlink("./first", dir.file("second").c_str()), 0);
  program_result r = run_program(dir.path, "in.txt second ad.txt");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to open Foster Care report file second.\nTerminating program.\n");
  // Shows that the refusal came before the open, as an open would have left an empty file behind.
  EXPECT_FALSE(file_exists(dir.file("elements_race")));
}

}  // namespace
