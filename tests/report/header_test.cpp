/*
 * Compares the report's opening block and the element headings with exact text. Each case prints
 * into the fixture's temporary file, and written() returns that text and starts a new capture, so
 * cases do not run into each other.
 */
#include "report/header.h"

#include <string>

#include "report/report_fixture.h"

namespace {

using header = report_fixture;

TEST_F(header, ReportHeaderBlock) {
  // A fixed timestamp keeps the expected text independent of the clock.
  out.run_timestamp = "03/07/2025 02:05PM";
  struct {
    const char* state;
    const char* shown;
  } cases[] = {{"06", "California"}, {"6 ", "California"}, {" 6", "California"}, {"72", "Puerto Rico"},
               {"11", "Dist. of Columbia"}, {"03", "03"}, {"99", "99"}, {"", ""}, {"X", "X"}};
  for (const auto& c : cases) {
    print_report_header(out, 'A', {"data.txt", c.state, "202409"});
    EXPECT_EQ(written(), std::string("Date: 03/07/2025 02:05PM\nFile: data.txt\n\nState: ") + c.shown +
                             "\n\n\n\n" + blanks(18) + "MORVEL Adoption\n\n" + blanks(11) +
                             "Report Period Ending Date: 202409\n\n\n" + blanks(18) + "FREQUENCIES REPORT\n\n\n")
        << c.state;
  }
  out.run_timestamp.clear();
}

// For split numbers the last digit becomes a letter: 275 gives 27 and f, 80 gives 08 and a. The
// heading gains width minus 13 blanks, none for 13 or less: 15 gives 2 and 65 gives 52.
TEST_F(header, ElementHeadingsNumberPositionsWithLetters) {
  struct {
    char kind;
    int number;
    int width;
    std::string expected;
  } cases[] = {
      {'F', 7, 13, "\n\nFoster Care Element #07: T\n\n       Value          Frequency"},
      {'F', 66, 0, "\n\nFoster Care Element #66: T\n\n       Value          Frequency"},
      {'F', 80, 15, "\n\nFoster Care Element #08a: T\n\n       Value            Frequency"},
      {'A', 275, 15, "\n\nAdoption Element #27f: T\n\n       Value            Frequency"},
      {'A', 10, 65, "\n\nAdoption Element #10: T\n\n       Value          " + blanks(52) + "Frequency"},
  };
  for (const auto& c : cases) {
    section_model section;
    section.report_kind = c.kind;
    section.label = format_element_label(c.number);
    section.title.assign(1, 'T');
    print_element_heading(out, section, c.width);
    EXPECT_EQ(written(), c.expected + "  Percentage  Cumulative Pct\n\n") << c.number;
  }
}

}  // namespace
