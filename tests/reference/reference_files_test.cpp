/*
 * Checks titles, labels and label widths against small reference files that each test writes into
 * the scratch folder. A test writes its files first, then loads a title, then asks for labels,
 * because the county table is filled during a title load and is not read again. The title load
 * also records the kind and number that label lookups use, and both leave their result in the same
 * string.
 */
#include "reference/reference_files.h"

#include <string>

#include "reference/labels.h"
#include "report/report_fixture.h"

namespace {

// Reads titles and labels as the report model does: the element read
// last is the one whose labels are looked up.
class reference_files : public report_fixture {
 protected:
  // Stores the kind and number before loading, so that a following look_up_label asks about this
  // element. The loader's result is passed back, and the tests expect 1 even where the title is
  // empty.
  int load_title(char kind, int number) {
    report_kind = kind;
    element_number = number;
    return load_element_title(references, kind, number, &text);
  }
  // Needs an earlier load_title, since until then the kind and number are both zero. The label
  // replaces the title in text.
  void look_up_label(int code) { find_value_label(references, report_kind, element_number, code, &text); }

  char report_kind = 0;
  int element_number = 0;
  std::string text;
};

// The lines show a fixed layout: kind in column 0, number in columns 2 and 3, title from column 5.
// So " 7" and "9 " both read as numbers, the x in "Fx 7" does not prevent a match, and the first
// of two lines for F 3 wins.
TEST_F(reference_files, TitlesComeFromTheFirstLineOfTheKindAndNumber) {
  write_file(dir.file("elements_race"),
             "A 03 Adoption three\n"
             "F 03 Foster three\r\n"
             "F 03 A second title for three\n"
             "Fx 7 Number with a blank before it\n"
             "F 9  Number with a blank after it\n"
             "F 11\n"
             "F 80 Child race from the file\n"
             "F 12 Last line without a line end");
  struct {
    char kind;
    int number;
    const char* title;
  } cases[] = {
      {'F', 3, "Foster three"},
      {'A', 3, "Adoption three"},
      {'F', 7, "Number with a blank before it"},
      {'F', 9, "Number with a blank after it"},
      {'F', 11, ""},       // a line of five characters or fewer
      {'F', 5, ""},        // no line: no title, never the previous one
      {'F', 80, "Child race from the file"},
      {'F', 81, "Child's Race - Asian"},  // built: the file has no line for it
      {'A', 275, "Adoptive Father's Race - Unable to determine"},
      {'F', 520, "Race(1st Foster Caretaker) - American Indian or Alaska Native"},
      {'F', 12, "Last line without a line end"},
  };
  // The text is not cleared between cases, so the empty title for F 11 also shows that the one
  // left by F 9 is overwritten.
  for (const auto& c : cases) {
    ASSERT_EQ(load_title(c.kind, c.number), 1);
    EXPECT_EQ(text, c.title) << c.kind << ' ' << c.number;
  }
}

// In a built title the last digit picks the race and the digits before it the person: 252 is
// element 25 with race 2, 543 is element 54 with race 3. For 99 the person is unknown and becomes
// question marks, while the race part is still written.
TEST_F(reference_files, RaceTitlesAreBuiltWhenTheFileIsEmpty) {
  write_file(dir.file("elements_race"), "");
  ASSERT_EQ(load_title('A', 252), 1);
  EXPECT_EQ(text, "Adoptive Mother's Race - Black or African American");
  ASSERT_EQ(load_title('F', 543), 1);
  EXPECT_EQ(text, "Race(2nd Foster Caretaker) - Native Hawaiian/Pac. Islander");
  EXPECT_EQ(build_race_position_title(99), "??????Two or More Races");
}

// With state 06 just 06001 and 06999 are kept, while 5999 and 07000 fall on either side of the
// range. Codes compare as numbers, so 06001 is looked up as 6001. The table keeps a name's
// trailing blanks and the lookup drops them.
TEST_F(reference_files, CountyTableHoldsTheReportingStateLoadedOnce) {
  set_county_state(references, "06");
  write_file(dir.file("county_names"),
             "06001 First county   \n"
             "22001 Another state\n"
             "5999  Below the state\n"
             "06999 Last code of the state\n"
             "07000 Above the state\n"
             "0601\n");
  ASSERT_EQ(load_title('F', 3), 1);
  ASSERT_EQ(references.county_count, 2);
  EXPECT_EQ(references.county_table[0].county_name, "First county   ");
  struct {
    int code;
    const char* name;
  } cases[] = {{6001, "First county"}, {6999, "Last code of the state"}, {601, ""}, {22001, ""}, {0, ""}};
  for (const auto& c : cases) {
    look_up_label(c.code);
    EXPECT_EQ(text, c.name) << c.code;
  }
  // Loaded at the first call only: a changed file makes no difference.
  write_file(dir.file("county_names"), "06001 Changed\n");
  set_county_state(references, "22");
  ASSERT_EQ(load_title('F', 3), 1);
  look_up_label(6001);
  EXPECT_EQ(text, "First county");
}

// The width leaves room for one character beyond the label: Female has 6 letters and element 7 has
// width 7. A code with no label gives question marks. Code 1 is worded differently in elements 58
// and 43, so the element must be loaded before its label is asked for.
TEST_F(reference_files, LabelsAndWidthsOfTheCurrentElement) {
  ASSERT_EQ(load_title('F', 7), 1);
  EXPECT_EQ(find_label_width(report_kind, element_number), 7);
  look_up_label(0);
  EXPECT_EQ(text, "??????");
  look_up_label(2);
  EXPECT_EQ(text, "Female");
  ASSERT_EQ(load_title('A', 10), 1);
  EXPECT_EQ(find_label_width(report_kind, element_number), 65);
  ASSERT_EQ(load_title('F', 58), 1);
  EXPECT_EQ(find_label_width(report_kind, element_number), 49);
  look_up_label(1);
  EXPECT_EQ(text, "Reunify with Parents or Principal Caretakers");
  ASSERT_EQ(load_title('F', 43), 1);
  look_up_label(1);
  EXPECT_EQ(text, "Reunify with Parent(s) or Principal Caretaker(s)");
  ASSERT_EQ(load_title('A', 274), 1);
  EXPECT_EQ(find_label_width(report_kind, element_number), 15);
  look_up_label(1);
  EXPECT_EQ(text, "Applies");
}

}  // namespace
