// The frequency tables' rows, rendered from sections of the report model
// made from small hand-made tallies: every row of a section in report order
// as CSV, the held text of a value kept with its blanks, counts left empty
// for a mean and a median, fields quoted where they must be.
#include "output/tables.h"

#include <string>

#include "report/report_fixture.h"
#include "support/section_support.h"

namespace {

using tables_rows = report_fixture;

TEST_F(tables_rows, EachRowOfEachSectionInReportOrder) {
  frequency_tables tables;
  ASSERT_EQ(open_tables_file(tables, dir.file("t.csv")), 1);
  report_model facts;
  facts.kind = 'F';
  tables.render_report_start(facts);

  value_tally values;
  for (const char* text : {"10", " 5", "10"}) ++find_value_node(values, pack_text(text), true).count;
  ++values.head;
  count_invalid_value(values, "X,");
  made_section s;
  ASSERT_TRUE(s.make('F', find_test_entry('F', 24, section_kind::value), {.values = &values}, references));
  s.model.title = "Title, with a \"comma\"";
  tables.render_section(facts, s.model);

  code_tally codes;
  for (char c : std::string("1 ")) count_code_character(codes, static_cast<unsigned char>(c));
  ASSERT_TRUE(s.make('F', find_test_entry('F', 7, section_kind::code), {.codes = &codes}, references));
  tables.render_section(facts, s.model);

  EXPECT_EQ(tables.pending,
            "report,element,title,row,value,label,frequency\n"
            "Foster Care,24,\"Title, with a \"\"comma\"\"\",value, 5,,1\n"
            "Foster Care,24,\"Title, with a \"\"comma\"\"\",value,10,,2\n"
            "Foster Care,24,\"Title, with a \"\"comma\"\"\",not reported,,,1\n"
            "Foster Care,24,\"Title, with a \"\"comma\"\"\",invalid,\"X,\",,1\n"
            "Foster Care,24,\"Title, with a \"\"comma\"\"\",reported,,,4\n"
            "Foster Care,24,\"Title, with a \"\"comma\"\"\",total,,,5\n"
            "Foster Care,24,\"Title, with a \"\"comma\"\"\",mean,8.33,,\n"
            "Foster Care,24,\"Title, with a \"\"comma\"\"\",median,10,,\n"
            "Foster Care,07,Title of F 07,value,1,Male,1\n"
            "Foster Care,07,Title of F 07,value,2,Female,0\n"
            "Foster Care,07,Title of F 07,not reported,,,1\n"
            "Foster Care,07,Title of F 07,reported,,,1\n"
            "Foster Care,07,Title of F 07,total,,,2\n");
  close_tables_file(tables);
}

}  // namespace
