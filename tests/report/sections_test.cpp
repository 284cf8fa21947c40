// Every section kind against text worked out from the row layouts.
#include <string>

#include "model/section_model.h"
#include "report/header.h"
#include "report/report.h"
#include "report/report_fixture.h"
#include "format/catalogue.h"
#include "tally/date_tally.h"
#include "tally/field.h"
#include "tally/race.h"
#include "tally/store.h"

namespace {

// Writes one section as the report does: its model made from the tally
// given, then rendered by the text report.
class sections : public report_fixture {
 protected:
  // Finds the catalogue entry matching both number and section kind. A missing entry records a
  // test failure but does not stop the test, so the first entry is returned to keep the reference
  // valid; this needs a catalogue that is not empty.
  static const catalogue_entry& find_entry(char kind, int number, section_kind section) {
    for (const catalogue_entry& e : find_catalogue(kind))
      if (e.number == number && e.section == section) return e;
    ADD_FAILURE() << "no entry " << kind << ' ' << number;
    return find_catalogue(kind).front();
  }
  // True when the section is written.
  bool print_entry(char kind, const catalogue_entry& entry, section_source source) {
    section_model model;
    model.report_kind = kind;
    live_rows rows;
    // Any outcome but made returns before the renderer is called, so a refused section leaves the
    // report empty. The race summary test relies on this.
    if (make_section_model(entry, source, references, {}, &model, &rows) != section_outcome::made) return false;
    text_report text(out, "data.txt");
    text.render_section(report_model{}, model);
    return true;
  }
  // The overloads differ in which member of the source they fill. The tally's type must suit the
  // section kind, because the model is made from that one member.
  bool print(char kind, int number, section_kind section, const code_tally& t) {
    return print_entry(kind, find_entry(kind, number, section), {.codes = &t});
  }
  bool print(char kind, int number, section_kind section, const value_tally& t) {
    return print_entry(kind, find_entry(kind, number, section), {.values = &t});
  }
  bool print_race(char kind, const catalogue_entry& entry, const race_group& group) {
    return print_entry(kind, entry, {.race = &group});
  }
};

// Heading for sections whose label width adds no extra blanks. Wider sections build their own in
// the tests below.
const std::string column_heading = "       Value          Frequency  Percentage  Cumulative Pct\n\n";

// Ten records: 2 blank, 4 of code 1, 3 of code 2 and one invalid X. Percentages are taken of all
// ten, so the cumulative column stops at 70.00. Reported counts everything that is not blank, the
// invalid record included: 4 + 3 + 1 = 8.
TEST_F(sections, CodeSectionWithBlankValidAndInvalidRecords) {
  code_tally t;
  // The cast keeps a character above 127 from turning into a negative code where char is signed.
  for (char c : std::string("  1111222X")) count_code_character(t, static_cast<unsigned char>(c));
  ASSERT_TRUE(print('F', 7, section_kind::code, t));
  std::string expected = "\n\nFoster Care Element #07: Title of F 07\n\n" + column_heading +
                         "       1 Male" + blanks(8) + "         4" + "    40.00" + blanks(10) + "40.00\n" +
                         "       2 Female" + blanks(6) + "         3" + "    30.00" + blanks(10) + "70.00\n" +
                         "\n       Not Reported  " + "         2" + "    20.00\n" +
                         "\n       Invalid Values  \n" +
                         "       X" + blanks(13) + "         1" + "    10.00\n" +
                         "       Reported      " + "     " + "  8" + "  " + "80.00\n" +
                         "\nTotal:" + blanks(15) + "        10\n";
  EXPECT_EQ(written(), expected);
}

// Width 15 gives a label column of 14, which "Does Not Apply" fills exactly and "Applies" fills
// with 7 blanks. The heading, the Not Reported row and the total each move right by 15 - 13 = 2.
// Of five records one is blank, so Reported is 4, or 80.00.
TEST_F(sections, FlagSectionWidensByLabelWidthAndHasItsOwnReportedRow) {
  code_tally t;
  for (char c : std::string("0011 ")) count_code_character(t, static_cast<unsigned char>(c));
  ASSERT_TRUE(print('F', 80, section_kind::flag, t));
  // No title line for 80 in the reference file: the built race title.
  std::string expected =
      "\n\nFoster Care Element #08a: Child's Race - American Indian or Alaska Native\n\n" +
      std::string("       Value          ") + blanks(2) + "Frequency  Percentage  Cumulative Pct\n\n" +
      "       0 Does Not Apply" + "         2" + "    40.00" + blanks(10) + "40.00\n" +
      "       1 Applies" + blanks(7) + "         2" + "    40.00" + blanks(10) + "80.00\n" +
      "\n       Not Reported  " + blanks(2) + "         1" + "    20.00\n" +
      "       Reported  " + blanks(9) + "  " + "  4" + "     " + "80.00" +
      "\nTotal:" + blanks(17) + "         5\n";
  EXPECT_EQ(written(), expected);
}

TEST_F(sections, CodeSectionLabelsLongerThanTheColumnGetNoBlanks) {
  // Adoption element 10: width 65, so the heading gets 52 extra blanks.
  code_tally t;
  // One record of code 3 is enough, since labelled codes with no records still get a row. Code 2
  // comes before it and therefore shows a cumulative 0.00.
  count_code_character(t, '3');
  ASSERT_TRUE(print('A', 10, section_kind::code, t));
  std::string text = written();
  EXPECT_NE(text.find("       Value          " + blanks(52) + "Frequency"), std::string::npos);
  // The label has 64 characters, exactly the column of width 65 less one, so the count follows
  // with no padding.
  EXPECT_NE(text.find("       3 Membership in a Sibling Group to be Placed for Adoption Together" +
                      std::string("         1    100.00") + blanks(10) + "100.00\n"),
            std::string::npos);
  // "Age" has 3 characters, which leaves 65 - 1 - 3 = 61 blanks to fill the same column.
  EXPECT_NE(text.find("       2 Age" + blanks(65 - 1 - 3) + "         0    0.00" + blanks(10) + "0.00\n"),
            std::string::npos);
}

// Five records: 01 twice, 04 once, one blank and one invalid. Percentages use all five, but the
// mean and median use just the three valid values: (1 + 1 + 4) / 3 = 2.00, and the middle one is
// 1.
TEST_F(sections, ValueSectionWithMeanAndMedian) {
  value_tally t;
  // Asking for "01" a second time gives the node already made, so its count reaches 2 and the
  // section shows one row for it.
  for (const char* text : {"01", "01", "04"}) ++find_value_node(t, pack_text(text), true).count;
  // The head count holds the blank records and comes out as the Not Reported row.
  ++t.head;
  count_invalid_value(t, "AB");
  ASSERT_TRUE(print('F', 19, section_kind::value, t));
  std::string expected = "\n\nFoster Care Element #19: Title of F 19\n\n" + column_heading +
                         "         01" + blanks(10) + "         2" + "    40.00" + blanks(10) + "40.00\n" +
                         "         04" + blanks(10) + "         1" + "    20.00" + blanks(10) + "60.00\n" +
                         "\n       Not Reported" + blanks(2) + "         1" + "    20.00\n" +
                         "\n       Invalid Data\n\n" + "       AB" + blanks(12) + "         1" + "    20.00\n" +
                         "       Reported  " + blanks(7) + "  " + "  4" + "  " + "80.00" +
                         "\nTotal:" + blanks(15) + "         5\n" +
                         "\nMean:" + blanks(16) + "2.00" +
                         "\nMedian:" + blanks(14) + "1\n";
  EXPECT_EQ(written(), expected);
}

// The median is kept as a whole number and a flag for an added half, which avoids floating point.
// With an even number of records it lies midway between the two middle ones: 2 and 3 give 2 and a
// half, 400 and 501 give 450 and a half, while 1, 1, 5, 5 give exactly 3.
TEST_F(sections, MedianTable) {
  struct {
    std::vector<std::pair<int, int>> values;  // value, count
    long long whole;
    bool half;
  } cases[] = {{{{2, 1}, {3, 1}}, 2, true},
               {{{1, 2}, {5, 2}}, 3, false},
               {{{4, 3}, {9, 1}}, 4, false},
               {{{12, 1}}, 12, false},
               {{{400, 1}, {501, 1}}, 450, true}};
  for (const auto& c : cases) {
    value_tally t;
    for (auto [value, count] : c.values)
      find_value_node(t, pack_text(std::to_string(value)), true).count = count;
    // The median is worked out from the ordered valid nodes, so the ordering call has to come
    // first.
    median m = tally_median(t, order_valid_nodes(t));
    EXPECT_EQ(m.whole, c.whole);
    EXPECT_EQ(m.half, c.half);
  }
}

// Dates are grouped by year and listed in ascending order, although 2001 is counted before 1999.
// The text of eight blanks counts as not reported, and 20011301 is invalid because there is no
// month 13; it is listed in full and still belongs to Reported.
TEST_F(sections, DateSectionByYear) {
  date_calendar calendar;
  build_date_calendar(calendar, {2025, 3, 7});
  value_tally t;
  // The tally only points to the calendar, so the calendar must be built before dates are counted
  // and must outlive the tally's use.
  t.calendar = &calendar;
  for (const char* text : {"20010507", "20011231", "19991231", "        ", "20011301"}) count_date_text(t, text, 8);
  ASSERT_TRUE(print('F', 5, section_kind::date, t));
  std::string expected = "\n\nFoster Care Element #05: Title of F 05\n\n" + column_heading +
                         "       1999" + blanks(10) + "         1" + "    20.00 " + blanks(10) + "20.00\n" +
                         "       2001" + blanks(10) + "         2" + "    40.00 " + blanks(10) + "60.00\n" +
                         "\n       Not Reported" + blanks(2) + "         1" + "    20.00\n" +
                         "\n       Invalid Data\n\n" + "       20011301" + blanks(6) + "         1" + "    20.00\n" +
                         "       Reported " + blanks(8) + "  " + "  4" + "    " + "80.00" +
                         "\nTotal:" + blanks(15) + "         5\n";
  EXPECT_EQ(written(), expected);
}

// The amounts sit on band edges: 0 has its own band, 100 ends 1-100, 101 starts 101-200 and 5001
// is the first over 5000. With one blank and one invalid text there are 7 records, so each is
// 14.29. The median of the five valid amounts 0, 100, 101, 450 and 5001 is 101.
TEST_F(sections, AmountBandsWithBoundariesAndMedian) {
  value_tally t;
  for (const char* text : {"00000", "00100", "00101", "05001", "00450"})
    ++find_value_node(t, pack_text(text), true).count;
  ++t.head;
  count_invalid_value(t, "12X45");
  ASSERT_TRUE(print('F', 66, section_kind::amount_bands, t));
  // Builds one expected row. The band text must arrive already padded to 14 characters, as only
  // the count is aligned here.
  auto row = [&](const char* band, int count, const char* pct, const char* cumulative) {
    return std::string("       ") + band + format_long(count, 10) + "    " + pct + blanks(10) + cumulative + "\n";
  };
  // Cumulative values come from the counts, not from adding rounded percentages: 3 of 7 gives
  // 42.86, where three times 14.29 would give 42.87.
  std::string expected = "\n\nFoster Care Element #66: Title of F 66\n\n" + column_heading +
                         row("0             ", 1, "14.29", "14.29") + row("1-100         ", 1, "14.29", "28.57") +
                         row("101-200       ", 1, "14.29", "42.86") + row("201-300       ", 0, "0.00", "42.86") +
                         row("301-400       ", 0, "0.00", "42.86") + row("401-500       ", 1, "14.29", "57.14") +
                         row("501-750       ", 0, "0.00", "57.14") + row("751-1000      ", 0, "0.00", "57.14") +
                         row("1001-2000     ", 0, "0.00", "57.14") + row("2001-5000     ", 0, "0.00", "57.14") +
                         row("Over 5000     ", 1, "14.29", "71.43") +
                         "\n       Not Reported  " + "         1" + "    14.29\n" +
                         "\n       Invalid Data  \n\n" + "       12X45         " + "         1" + "    14.29\n" +
                         "       Reported  " + blanks(8) + "  " + "  6" + "  " + "85.71" +
                         "\n\nTotal:               " + "         7\n" +
                         "\nMedian:              " + "       101";
  EXPECT_EQ(written(), expected);
}

// Codes are listed in ascending order, and 22999, which has no name, keeps its row with blanks
// instead. This layout has no percentages, no blank lines before the heading and no leading zero
// in #3. The invalid "ab" is filled with zeros to five characters. Four valid and one invalid make
// Reported 5, and the blank record brings the total to 6.
TEST_F(sections, CountySectionWithNamesUnknownCodesAndInvalidTexts) {
  value_tally t;
  for (const char* text : {"22003", "22001", "22003", "22999"})
    ++find_value_node(t, pack_text(text), true).count;
  ++t.head;
  count_invalid_value(t, "ab");
  ASSERT_TRUE(print('F', 3, section_kind::county, t));
  std::string expected = "Foster Care Element #3: Title of F 03\n\n" + std::string("       Value County") +
                         blanks(20) + "Frequency\n\n" +
                         "       22001 Alder County " + blanks(12) + "         1\n" +
                         "       22003 Birch Parish " + blanks(12) + "         2\n" +
                         "       22999  " + blanks(24) + "         1\n" +
                         "\n       Not Reported" + blanks(19) + "         1\n" +
                         "\n       Invalid Data\n\n" + "       000ab" + blanks(26) + "         1\n" +
                         "       Reported " + blanks(25) + "  " + "  5" + " " +
                         "\nTotal:" + blanks(32) + "         6\n";
  EXPECT_EQ(written(), expected);
}

// With no records every percentage divides by a zero total, and the sections must show 0.00 for
// it.
TEST_F(sections, EmptySectionsShowZeroEverywhere) {
  code_tally c;
  ASSERT_TRUE(print('F', 7, section_kind::code, c));
  std::string code = written();
  EXPECT_NE(code.find("       1 Male" + blanks(8) + "         0    0.00" + blanks(10) + "0.00\n"), std::string::npos);
  EXPECT_TRUE(code.ends_with(std::string("\n       Not Reported  ") + "         0" + "    0.00\n" +
                             "       Reported      " + "     " + "  0" + "  " + "0.00\n" + "\nTotal:" +
                             blanks(15) + "         0\n"));
  EXPECT_EQ(code.find("nan"), std::string::npos);

  value_tally v;
  ASSERT_TRUE(print('F', 24, section_kind::value, v));
  // A value section lists just the values it met, so here it has no rows. The mean and median keep
  // their captions without a number, and the text ends there with no line end.
  EXPECT_EQ(written(), "\n\nFoster Care Element #24: Title of F 24\n\n" + column_heading +
                           "\n       Not Reported           0    0.00\n" + "       Reported  " + blanks(7) +
                           "    0  0.00" + "\nTotal:" + blanks(15) + "         0\n" + "\nMean:\nMedian:");

  // The same empty tally serves again. Unlike values, the bands are fixed, so their rows appear
  // with zero counts.
  ASSERT_TRUE(print('A', 36, section_kind::amount_bands, v));
  std::string bands = written();
  EXPECT_NE(bands.find("       Over 5000              0    0.00" + blanks(10) + "0.00\n"), std::string::npos);
  EXPECT_TRUE(bands.ends_with("\n\nTotal:                        0\n\nMedian:"));
}

// The counts 3, 1, 10 and 6 add up to 20 records. The first two have rows of their own, 15.00 and
// 5.00. The 10 appear only within Reported, 3 + 1 + 10 = 14 or 70.00, and the 6 are the ones not
// reported.
TEST_F(sections, RaceSummaryRowsOfTheWorkedExample) {
  race_groups foster_care = make_race_groups('F'), adoption = make_race_groups('A');
  // These references point into the two group collections above, which must therefore stay alive
  // while the sections are printed.
  race_group& f8 = *find_race_group(foster_care, 8);
  race_group& a25 = *find_race_group(adoption, 25);
  // Both reports get equal counts, so the two expected texts differ only in title and layout, such
  // as tabs in one where the other has blanks.
  f8.counts = a25.counts = race_combination{3, 1, 10, 6};
  const catalogue_entry& f8_entry = find_entry('F', 8, section_kind::race_summary);
  ASSERT_TRUE(print_race('F', f8_entry, f8));
  EXPECT_EQ(written(),
            "\n\nFoster Care Element #08: Child's Race - Two or More Races"
            "\n\n       Value                            Frequency\tPercentage\tCumulative Pct\n"
            "\n       Two or More Races\t\t            3     15.00         15.00"
            "\n       Unable to Determine plus Race\t\t1     5.00         20.00"
            "\n\n     Not Reported                               6     30.00"
            "\n     Reported                                14     70.00"
            "\n\nTotal:                                         20\n");
  ASSERT_TRUE(print_race('A', find_entry('A', 25, section_kind::race_summary), a25));
  EXPECT_EQ(written(),
            "\n\nAdoption Element #25: Adoptive Mother's Race - Two or More Races"
            "\n\n       Value                            Frequency\tPercentage\tCumulative Pct\n"
            "\n       Two or More Races                        3     15.00     15.00"
            "\n       Unable to Determine plus Race            1     5.00     20.00"
            "\n\n     Not Reported                             6     30.00"
            "\n       Reported                            14     70.00"
            "\n\nTotal:                                       20\n");
  // A copy of a valid entry with just the number changed shows that the number alone gets it
  // refused.
  catalogue_entry not_race = f8_entry;
  not_race.number = 9;
  EXPECT_FALSE(print_race('F', not_race, f8));
  // The earlier written() call emptied the capture, so an empty string here proves that the
  // refused section wrote nothing.
  EXPECT_EQ(written(), "");
  EXPECT_FALSE(print_race('A', f8_entry, f8));  // an entry of the other report
  EXPECT_EQ(written(), "");
  // The other 16 records stay, which shows that the section is left out for want of records with
  // several races and not because the group is empty.
  race_group one_race = f8;
  one_race.counts = race_combination{0, 0, 10, 6};  // no record of two or more races
  EXPECT_FALSE(print_race('F', f8_entry, one_race));
  EXPECT_EQ(written(), "");
}

}  // namespace
