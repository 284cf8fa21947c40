#include "reference/reference_files.h"

#include <string>

#include "reference/labels.h"
#include "report/report_fixture.h"

namespace {

using reference_files = report_fixture;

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
  for (const auto& c : cases) {
    ASSERT_EQ(load_element_title(c.kind, c.number), 1);
    EXPECT_EQ(current_text, c.title) << c.kind << ' ' << c.number;
  }
}

TEST_F(reference_files, RaceTitlesAreBuiltWhenTheFileIsEmpty) {
  write_file(dir.file("elements_race"), "");
  ASSERT_EQ(load_element_title('A', 252), 1);
  EXPECT_EQ(current_text, "Adoptive Mother's Race - Black or African American");
  ASSERT_EQ(load_element_title('F', 543), 1);
  EXPECT_EQ(current_text, "Race(2nd Foster Caretaker) - Native Hawaiian/Pac. Islander");
  EXPECT_EQ(build_race_position_title(99), "??????Two or More Races");
}

TEST_F(reference_files, CountyTableHoldsTheReportingStateLoadedOnce) {
  set_county_state("06");
  write_file(dir.file("county_names"),
             "06001 First county   \n"
             "22001 Another state\n"
             "5999  Below the state\n"
             "06999 Last code of the state\n"
             "07000 Above the state\n"
             "0601\n");
  ASSERT_EQ(load_element_title('F', 3), 1);
  ASSERT_EQ(county_count, 2);
  EXPECT_EQ(county_table[0].county_name, "First county   ");
  struct {
    int code;
    const char* name;
  } cases[] = {{6001, "First county"}, {6999, "Last code of the state"}, {601, ""}, {22001, ""}, {0, ""}};
  for (const auto& c : cases) {
    find_value_label(c.code);
    EXPECT_EQ(current_text, c.name) << c.code;
  }
  // Loaded at the first call only: a changed file makes no difference.
  write_file(dir.file("county_names"), "06001 Changed\n");
  set_county_state("22");
  ASSERT_EQ(load_element_title('F', 3), 1);
  find_value_label(6001);
  EXPECT_EQ(current_text, "First county");
}

TEST_F(reference_files, LabelsAndWidthsOfTheCurrentElement) {
  ASSERT_EQ(load_element_title('F', 7), 1);
  EXPECT_EQ(find_label_width(), 7);
  find_value_label(0);
  EXPECT_EQ(current_text, "??????");
  find_value_label(2);
  EXPECT_EQ(current_text, "Female");
  ASSERT_EQ(load_element_title('A', 10), 1);
  EXPECT_EQ(find_label_width(), 65);
  ASSERT_EQ(load_element_title('F', 58), 1);
  EXPECT_EQ(find_label_width(), 49);
  find_value_label(1);
  EXPECT_EQ(current_text, "Reunify with Parents or Principal Caretakers");
  ASSERT_EQ(load_element_title('F', 43), 1);
  find_value_label(1);
  EXPECT_EQ(current_text, "Reunify with Parent(s) or Principal Caretaker(s)");
  ASSERT_EQ(load_element_title('A', 274), 1);
  EXPECT_EQ(find_label_width(), 15);
  find_value_label(1);
  EXPECT_EQ(current_text, "Applies");
}

}  // namespace
