// Hostile content in the data file and the reference files, run through the
// built program: each test checks the sections the content touches against
// text worked out from the row layouts.
#include <gtest/gtest.h>

#include <string>

#include "../../fuzz/run_model.h"
#include "support/run_support.h"

namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

const std::string column_heading = "       Value          Frequency  Percentage  Cumulative Pct\n\n";
const std::string county_column_heading = "       Value County" + blanks(20) + "Frequency\n\n";

struct reports {
  program_result run;
  std::string fc, ad;
};

// Runs the program on `data` with the standard reference files, or with the
// given contents in their place.
reports run_on(const std::string& data, const std::string& elements = "",
               const std::string& counties = "") {
  scratch_dir dir;
  write_reference_files(dir.path);
  if (!elements.empty()) write_file(dir.file("elements_race"), elements);
  if (!counties.empty()) write_file(dir.file("county_names"), counties);
  write_file(dir.file("input.txt"), data);
  reports r;
  r.run = run_program(dir.path, "input.txt fc.txt ad.txt\n");
  r.fc = read_file(dir.file("fc.txt"));
  r.ad = read_file(dir.file("ad.txt"));
  return r;
}

// The section that begins with `heading`, up to the next element heading.
std::string section(const std::string& report, const std::string& heading) {
  size_t at = report.find(heading);
  if (at == std::string::npos) return "<no section " + heading + ">";
  size_t end = std::string::npos;
  for (const char* next : {"\n\nFoster Care Element #", "\n\nAdoption Element #"})
    end = std::min(end, report.find(next, at + heading.size()));
  return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The title in the heading line that begins with `heading`.
std::string title_after(const std::string& report, const std::string& heading) {
  size_t at = report.find(heading);
  if (at == std::string::npos) return "<no heading " + heading + ">";
  at += heading.size();
  return report.substr(at, report.find('\n', at) - at);
}

std::string record(char kind, std::initializer_list<std::pair<int, std::string>> fields) {
  std::string r = blank_record(kind);
  for (const auto& [column, text] : fields) put_at(r, column, text);
  return r;
}

TEST(HostileData, LinesOfAMegabyteAreOneRecordEach) {
  const size_t megabyte = 1 << 20;
  std::string long_male = record('F', {{42, "1"}}) + std::string(megabyte - 197, 'Z');
  std::string all_twos(megabyte, '2');
  std::string all_ones(megabyte, '1');
  std::string data = "@FOSTER CARE\ndropped\n" + long_male + "\n" + all_twos + "\n" +
                     record('F', {{42, "2"}}) + "\n" + record('F', {}) + "\n" + "$ADOPTION\n" +
                     std::string(megabyte, 'd') + "\n" + all_ones + "\n" + record('A', {}) + "\n";
  reports r = run_on(data);
  ASSERT_EQ(r.run.status, 0) << r.run.err;

  EXPECT_EQ(section(r.fc, "\n\nFoster Care Element #07: "),
            "\n\nFoster Care Element #07: Title of F 07\n\n" + column_heading +
                "       1 Male" + blanks(8) + "         1" + "    25.00" + blanks(10) + "25.00\n" +
                "       2 Female" + blanks(6) + "         2" + "    50.00" + blanks(10) + "75.00\n" +
                "\n       Not Reported  " + "         1" + "    25.00\n" +
                "       Reported      " + "     " + "  3" + "  " + "75.00\n" +
                "\nTotal:" + blanks(15) + "         4\n");
  EXPECT_EQ(section(r.fc, "Foster Care Element #3: "),
            "Foster Care Element #3: Title of F 03\n\n" + county_column_heading +
                "       22222  " + blanks(24) + "         1\n" +
                "\n       Not Reported" + blanks(19) + "         3\n" +
                "       Reported " + blanks(25) + "  " + "  1" + " " +
                "\nTotal:" + blanks(32) + "         4\n");
  EXPECT_EQ(section(r.ad, "\n\nAdoption Element #04: "),
            "\n\nAdoption Element #04: Title of A 04\n\n" + column_heading +
                "       1 Yes" + blanks(9) + "         1" + "    50.00" + blanks(10) + "50.00\n" +
                "       2 No" + blanks(10) + "         0" + "    0.00" + blanks(10) + "50.00\n" +
                "\n       Not Reported  " + "         1" + "    50.00\n" +
                "       Reported      " + "     " + "  1" + "  " + "50.00\n" +
                "\nTotal:" + blanks(15) + "         2\n");
  // No line was cut into several records anywhere: every Total counts the
  // section's lines; the line of ones sets every race flag of the adoption
  // record, so its three race summaries are there.
  EXPECT_EQ(run_model::totals_problem(r.fc, "fc", 4, run_model::fc_element_sections), "");
  EXPECT_EQ(run_model::totals_problem(r.ad, "ad", 2, run_model::ad_element_sections + 3), "");
}

TEST(HostileData, MarkerLinesOnly) {
  // The foster care section: its marker, the dropped "@" line and one
  // record, the line "@"; the first "$" line ends it and opens the adoption
  // section, whose dropped line is followed by an end line: no records.
  reports r = run_on("@\n@\n@\n$\n$\n#\n%\n@\n$\n");
  ASSERT_EQ(r.run.status, 0) << r.run.err;

  // The state is the first record's "@", the report period empty; the
  // adoption report keeps both, having no record of its own.
  for (const std::string* report : {&r.fc, &r.ad}) {
    EXPECT_NE(report->find("\n\nState: @\n\n\n\n"), std::string::npos);
    const std::string period_line = std::string(1, '\n').append(blanks(11)).append("Report Period Ending Date: \n\n\n");
    EXPECT_NE(report->find(period_line), std::string::npos);
  }
  EXPECT_EQ(section(r.fc, "\n\nFoster Care Element #07: "),
            "\n\nFoster Care Element #07: Title of F 07\n\n" + column_heading +
                "       1 Male" + blanks(8) + "         0" + "    0.00" + blanks(10) + "0.00\n" +
                "       2 Female" + blanks(6) + "         0" + "    0.00" + blanks(10) + "0.00\n" +
                "\n       Not Reported  " + "         1" + "    100.00\n" +
                "       Reported      " + "     " + "  0" + "  " + "0.00\n" +
                "\nTotal:" + blanks(15) + "         1\n");

  // A section without records: every code listed with 0, no value rows, no
  // Invalid block, Reported 0, Total 0, nothing after Median, no summary.
  EXPECT_EQ(section(r.ad, "\n\nAdoption Element #04: "),
            "\n\nAdoption Element #04: Title of A 04\n\n" + column_heading +
                "       1 Yes" + blanks(9) + "         0" + "    0.00" + blanks(10) + "0.00\n" +
                "       2 No" + blanks(10) + "         0" + "    0.00" + blanks(10) + "0.00\n" +
                "\n       Not Reported  " + "         0" + "    0.00\n" +
                "       Reported      " + "     " + "  0" + "  " + "0.00\n" +
                "\nTotal:" + blanks(15) + "         0\n");
  EXPECT_EQ(section(r.ad, "\n\nAdoption Element #05: "),
            "\n\nAdoption Element #05: Title of A 05\n\n" + column_heading +
                "\n       Not Reported" + blanks(2) + "         0" + "    0.00\n" +
                "       Reported " + blanks(8) + "  " + "  0" + "    " + "0.00" +
                "\nTotal:" + blanks(15) + "         0\n");
  std::string bands;
  for (const char* band : {"0", "1-100", "101-200", "201-300", "301-400", "401-500", "501-750",
                           "751-1000", "1001-2000", "2001-5000", "Over 5000"})
    bands += "       " + (band + blanks(14 - static_cast<int>(std::string(band).size()))) +
             "         0" + "    0.00" + blanks(10) + "0.00\n";
  EXPECT_EQ(section(r.ad, "\n\nAdoption Element #36: "),
            "\n\nAdoption Element #36: Title of A 36\n\n" + column_heading + bands +
                "\n       Not Reported  " + "         0" + "    0.00\n" +
                "       Reported  " + blanks(8) + "  " + "  0" + "  " + "0.00" +
                "\n\nTotal:" + blanks(15) + "         0\n" + "\nMedian:");
  EXPECT_EQ(r.ad.find("Two or More Races"), std::string::npos);
  EXPECT_EQ(run_model::totals_problem(r.ad, "ad", 0, run_model::ad_element_sections), "");
}

TEST(HostileData, NulEndsTheLineAndOtherBytesAreCountedAsThemselves) {
  std::string nul_line = record('F', {{1, "2220240922"}, {42, "1"}});
  nul_line[10] = '\0';  // the line's text ends after "22" of the county field
  std::string data = "@FOSTER CARE\ndropped\n" +
                     record('F', {{1, "22202409"}, {9, "22001"}, {42, "1"}}) + "\n" +
                     record('F', {{9, "\xc3\xa9" "001"}, {42, "\xe9"}}) + "\n" + nul_line + "\n" +
                     record('F', {{42, "\xff"}}) + "\n";
  reports r = run_on(data);
  ASSERT_EQ(r.run.status, 0) << r.run.err;

  EXPECT_EQ(section(r.fc, "\n\nFoster Care Element #07: "),
            "\n\nFoster Care Element #07: Title of F 07\n\n" + column_heading +
                "       1 Male" + blanks(8) + "         1" + "    25.00" + blanks(10) + "25.00\n" +
                "       2 Female" + blanks(6) + "         0" + "    0.00" + blanks(10) + "25.00\n" +
                "\n       Not Reported  " + "         1" + "    25.00\n" +
                "\n       Invalid Values  \n" +
                "       \xe9" + blanks(13) + "         1" + "    25.00\n" +
                "       \xff" + blanks(13) + "         1" + "    25.00\n" +
                "       Reported      " + "     " + "  3" + "  " + "75.00\n" +
                "\nTotal:" + blanks(15) + "         4\n");
  // The county field cut by the NUL holds "22", a valid value shown
  // zero-filled with no name; the two-byte character stays as it is.
  EXPECT_EQ(section(r.fc, "Foster Care Element #3: "),
            "Foster Care Element #3: Title of F 03\n\n" + county_column_heading +
                "       00022  " + blanks(24) + "         1\n" +
                "       22001 Alder County " + blanks(12) + "         1\n" +
                "\n       Not Reported" + blanks(19) + "         1\n" +
                "\n       Invalid Data\n\n" +
                "       \xc3\xa9" "001" + blanks(26) + "         1\n" +
                "       Reported " + blanks(25) + "  " + "  3" + " " +
                "\nTotal:" + blanks(32) + "         4\n");
}

TEST(HostileData, CarriageReturnsEndLinesOnlyBeforeALineFeedOrAtTheEnd) {
  // Adoption first, closed by "%"; then the foster care section, whose last
  // line ends in a carriage return and no line feed.
  std::string data = "$ADOPTION\r\ndropped\r\n" + blanks(20) + "1\r\n" + "%END\r\n" +
                     "@FOSTER CARE\r\ndropped\r\n" + blanks(41) + "1\r\n" + blanks(41) + "\r\n" +
                     blanks(41) + "\r2\r\n" + blanks(41) + "2\r";
  reports r = run_on(data);
  ASSERT_EQ(r.run.status, 0) << r.run.err;

  EXPECT_EQ(section(r.fc, "\n\nFoster Care Element #07: "),
            "\n\nFoster Care Element #07: Title of F 07\n\n" + column_heading +
                "       1 Male" + blanks(8) + "         1" + "    25.00" + blanks(10) + "25.00\n" +
                "       2 Female" + blanks(6) + "         1" + "    25.00" + blanks(10) + "50.00\n" +
                "\n       Not Reported  " + "         1" + "    25.00\n" +
                "\n       Invalid Values  \n" +
                "       \r" + blanks(13) + "         1" + "    25.00\n" +
                "       Reported      " + "     " + "  3" + "  " + "75.00\n" +
                "\nTotal:" + blanks(15) + "         4\n");
  EXPECT_EQ(section(r.ad, "\n\nAdoption Element #04: "),
            "\n\nAdoption Element #04: Title of A 04\n\n" + column_heading +
                "       1 Yes" + blanks(9) + "         1" + "    100.00" + blanks(10) + "100.00\n" +
                "       2 No" + blanks(10) + "         0" + "    0.00" + blanks(10) + "100.00\n" +
                "\n       Not Reported  " + "         0" + "    0.00\n" +
                "       Reported      " + "     " + "  1" + "  " + "100.00\n" +
                "\nTotal:" + blanks(15) + "         1\n");
  EXPECT_EQ(run_model::totals_problem(r.fc, "fc", 4, run_model::fc_element_sections), "");
  EXPECT_EQ(run_model::totals_problem(r.ad, "ad", 1, run_model::ad_element_sections), "");
}

TEST(HostileData, CarriageReturnLineEndsAtEveryOffset) {
  // Records of 43 bytes whose carriage return falls on the sex field: 43 is
  // odd, so over 11 MB the carriage return and its line feed stand on every
  // side of every boundary of a power-of-two block of up to 256 KiB.
  const int records = 263000;
  std::string data = "@FOSTER CARE\ndropped\n";
  data.reserve(data.size() + static_cast<size_t>(records) * 43);
  const std::string line = blanks(41) + "\r\n";
  for (int i = 0; i < records; ++i) data += line;
  reports r = run_on(data);
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_EQ(section(r.fc, "\n\nFoster Care Element #07: "),
            "\n\nFoster Care Element #07: Title of F 07\n\n" + column_heading +
                "       1 Male" + blanks(8) + "         0" + "    0.00" + blanks(10) + "0.00\n" +
                "       2 Female" + blanks(6) + "         0" + "    0.00" + blanks(10) + "0.00\n" +
                "\n       Not Reported  " + "    263000" + "    100.00\n" +
                "       Reported      " + "     " + "  0" + "  " + "0.00\n" +
                "\nTotal:" + blanks(15) + "    263000\n");
}

TEST(HostileData, FileEndingInsideARecord) {
  // The last line stops after four digits of the county field.
  std::string data = "@FOSTER CARE\ndropped\n" + record('F', {{1, "22202409"}, {9, "22003"}}) + "\n" +
                     "222024092200";
  reports r = run_on(data);
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_EQ(section(r.fc, "Foster Care Element #3: "),
            "Foster Care Element #3: Title of F 03\n\n" + county_column_heading +
                "       02200  " + blanks(24) + "         1\n" +
                "       22003 Birch Parish " + blanks(12) + "         1\n" +
                "\n       Not Reported" + blanks(19) + "         0\n" +
                "       Reported " + blanks(25) + "  " + "  2" + " " +
                "\nTotal:" + blanks(32) + "         2\n");
  EXPECT_EQ(run_model::totals_problem(r.fc, "fc", 2, run_model::fc_element_sections), "");
}

TEST(HostileData, EveryByteValueInOneCodeField) {
  // One record per byte that can stand in a line, from 255 down to 0, in the
  // sex field; a character follows it so that a carriage return there is
  // not a line end. NUL ends the line (Not Reported, as the blank); 1 and 2
  // are the codes; every other byte is an invalid cell, in order of first
  // appearance.
  std::string data = "@FOSTER CARE\ndropped\n";
  std::string invalid_rows;
  for (int b = 255; b >= 0; --b) {
    if (b == '\n') continue;
    const char c = static_cast<char>(b);
    data += blanks(41) + c + "X\n";
    if (b != 0 && c != ' ' && c != '1' && c != '2')
      invalid_rows += std::string("       ") + c + blanks(13) + "         1" + "    0.39\n";
  }
  reports r = run_on(data);
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  // 255 records: one is 0.39 percent.
  EXPECT_EQ(section(r.fc, "\n\nFoster Care Element #07: "),
            "\n\nFoster Care Element #07: Title of F 07\n\n" + column_heading +
                "       1 Male" + blanks(8) + "         1" + "    0.39" + blanks(10) + "0.39\n" +
                "       2 Female" + blanks(6) + "         1" + "    0.39" + blanks(10) + "0.78\n" +
                "\n       Not Reported  " + "         2" + "    0.78\n" +
                "\n       Invalid Values  \n" + invalid_rows +
                "       Reported      " + "     " + "253" + "  " + "99.22\n" +
                "\nTotal:" + blanks(15) + "       255\n");
}

// The standard titles and counties, behind the given lines.
std::string standard_elements() {
  std::string titles;
  for (int n = 1; n <= 66; ++n) titles += "F " + std::string(n < 10 ? "0" : "") + std::to_string(n) + " Title\n";
  for (int n = 1; n <= 37; ++n) titles += "A " + std::string(n < 10 ? "0" : "") + std::to_string(n) + " Title\n";
  return titles;
}

TEST(HostileReferences, VeryLongLinesAreReadWhole) {
  // A long line holding what would look like a title line, and a county
  // line, at the start of its third 149-character piece.
  const std::string long_title = "Sex" + std::string(100 * 1024, 'x') + "end";
  const std::string long_name = "Long" + std::string(100 * 1024, 'n') + "County";
  std::string elements = std::string(1, 'Z').append(446, 'z').append("F 09 Wrong title").append(100 * 1024, 'q');
  elements += "\nF 07 " + long_title + "\nF 09 Right title\n" + standard_elements();
  std::string counties = "99999 " + std::string(292, 'y') + "22005 Fake name" + std::string(100 * 1024, 'y') +
                         "\n22001 " + long_name + "\n22005 Cedar\n";
  std::string data = "@FOSTER CARE\ndropped\n" + record('F', {{1, "22202409"}, {9, "22001"}}) + "\n" +
                     record('F', {{1, "22202409"}, {9, "22005"}}) + "\n";
  reports r = run_on(data, elements, counties);
  ASSERT_EQ(r.run.status, 0) << r.run.err;

  EXPECT_EQ(title_after(r.fc, "\n\nFoster Care Element #07: "), long_title);
  EXPECT_EQ(title_after(r.fc, "\n\nFoster Care Element #09: "), "Right title");
  EXPECT_EQ(section(r.fc, "Foster Care Element #3: "),
            "Foster Care Element #3: Title\n\n" + county_column_heading +
                "       22001 " + long_name + " " + "         1\n" +
                "       22005 Cedar " + blanks(19) + "         1\n" +
                "\n       Not Reported" + blanks(19) + "         0\n" +
                "       Reported " + blanks(25) + "  " + "  2" + " " +
                "\nTotal:" + blanks(32) + "         2\n");
}

TEST(HostileReferences, MoreThan255CountiesOfTheState) {
  // 300 counties of state 22, each followed by a county of state 06, which
  // counts towards nothing: the first 255 of state 22 are kept.
  std::string counties;
  for (int i = 1; i <= 300; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "22%03d County %03d\n06%03d Elsewhere\n", i, i, i);
    counties += line;
  }
  std::string data = "@FOSTER CARE\ndropped\n";
  for (const char* county : {"22256", "22255", "22001"})
    data += record('F', {{1, "22202409"}, {9, county}}) + "\n";
  reports r = run_on(data, "", counties);
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_EQ(section(r.fc, "Foster Care Element #3: "),
            "Foster Care Element #3: Title of F 03\n\n" + county_column_heading +
                "       22001 County 001 " + blanks(14) + "         1\n" +
                "       22255 County 255 " + blanks(14) + "         1\n" +
                "       22256  " + blanks(24) + "         1\n" +
                "\n       Not Reported" + blanks(19) + "         0\n" +
                "       Reported " + blanks(25) + "  " + "  3" + " " +
                "\nTotal:" + blanks(32) + "         3\n");
}

TEST(HostileReferences, DuplicateAndMalformedLines) {
  // No line at all for foster care elements 11 and 16 or for position 80;
  // a title and a county name that look like output formats.
  std::string elements =
      "F 07 First seven\nF 07 Second seven\nF\n\n\r\nF 09\nf 10 lower case\nF 10 Ten\r\n"
      "A 11 Adoption eleven\nF 81 Own race title\nF 17 100%s %n%d%% sure\n";
  std::string rest = standard_elements();
  for (const char* gone : {"F 07 Title\n", "F 09 Title\n", "F 10 Title\n", "F 11 Title\n", "F 16 Title\n",
                           "F 17 Title\n", "A 11 Title\n"})
    rest.erase(rest.find(gone), std::string(gone).size());
  elements += rest;

  std::string counties =
      "22001 First Name\n22001 Second Name\n2200\n22x03 Bad\n 22005 Lead blank\n22007\n22009 \n"
      "22011 Eleven  \r\n\n22013 %s%n\n";
  std::string data = "@FOSTER CARE\ndropped\n";
  for (const char* county : {"22001", "22005", "22007", "22009", "22011", "22013"})
    data += record('F', {{1, "22202409"}, {9, county}}) + "\n";
  reports r = run_on(data, elements, counties);
  ASSERT_EQ(r.run.status, 0) << r.run.err;

  const struct {
    const char* heading;
    const char* title;
  } titles[] = {
      {"\n\nFoster Care Element #07: ", "First seven"},
      {"\n\nFoster Care Element #09: ", ""},
      {"\n\nFoster Care Element #10: ", "Ten"},
      {"\n\nFoster Care Element #11: ", ""},
      {"\n\nFoster Care Element #16: ", ""},
      {"\n\nFoster Care Element #08a: ", "Child's Race - American Indian or Alaska Native"},
      {"\n\nFoster Care Element #08b: ", "Own race title"},
      {"\n\nFoster Care Element #08c: ", "Child's Race - Black or African American"},
      {"\n\nFoster Care Element #17: ", "100%s %n%d%% sure"},
      {"\n\nFoster Care Element #18: ", "Title"},
  };
  for (const auto& t : titles) EXPECT_EQ(title_after(r.fc, t.heading), t.title) << t.heading;
  EXPECT_EQ(section(r.fc, "Foster Care Element #3: "),
            "Foster Care Element #3: Title\n\n" + county_column_heading +
                "       22001 First Name " + blanks(14) + "         1\n" +
                "       22005  " + blanks(24) + "         1\n" +
                "       22007  " + blanks(24) + "         1\n" +
                "       22009  " + blanks(24) + "         1\n" +
                "       22011 Eleven " + blanks(18) + "         1\n" +
                "       22013 %s%n " + blanks(20) + "         1\n" +
                "\n       Not Reported" + blanks(19) + "         0\n" +
                "       Reported " + blanks(25) + "  " + "  6" + " " +
                "\nTotal:" + blanks(32) + "         6\n");
}

}  // namespace
