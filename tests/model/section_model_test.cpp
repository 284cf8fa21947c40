// The report model on small hand-made tallies: each kind of section's
// figures and its rows in report order, the copies that outputs keep, and
// a report's sections handed to its renderers in catalogue order.
#include "model/section_model.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "report/report_fixture.h"
#include "support/section_support.h"
#include "support/run_support.h"
#include "tally/store.h"
#include "tally/walk.h"

namespace {

using model = report_fixture;

// Every row of a section as "kind value|label count", a mean's and a
// median's without a count.
std::vector<std::string> list_rows(const section_model& section, row_set set = row_set::every) {
  // Values and labels are copied into strings of their own, so the returned list can be compared
  // after the cursor and its row are gone. An empty label leaves nothing after the bar, as in
  // "total | 12".
  std::vector<std::string> rows;
  row_cursor cursor(section, set);
  for (section_row row; cursor.next(&row);) {
    std::string text = std::string(table_row_name(row.kind)) + " " + std::string(row.value) + "|" +
                       std::string(row.label);
    // A mean's and a median's figure is in the row's value, so their text ends at the bar, as in
    // "mean 3.20|".
    if (row.kind != table_row_kind::mean && row.kind != table_row_kind::median) text += " " + std::to_string(row.count);
    rows.push_back(text);
  }
  return rows;
}

TEST_F(model, ACodeSectionCountsEveryCodeOfItsRangeAndItsInvalidCodesInTheOrderMet) {
  code_tally t;
  // Each character stands for one record's code: two blanks, four 1s, three 2s, then X, 9, X. The
  // cast keeps a character from arriving as a negative number where char is signed.
  for (char c : std::string("  1111222X9X")) count_code_character(t, static_cast<unsigned char>(c));
  made_section s;
  model_options options;
  // Without this option by_reason stays at zero, as the value section's test checks.
  options.count_reasons = true;
  ASSERT_TRUE(s.make('F', find_test_entry('F', 7, section_kind::code), {.codes = &t}, references, options));
  const section_model& m = s.model;
  EXPECT_EQ(m.label, "07");
  EXPECT_EQ(m.title, "Title of F 07");
  EXPECT_EQ(m.total, 12);
  EXPECT_EQ(m.not_reported, 2);
  EXPECT_EQ(m.invalid, 3);
  // Invalid codes count as reported: 4 + 3 valid and 3 invalid make 10, and the 2 blanks bring the
  // total to 12.
  EXPECT_EQ(m.reported, 10);
  EXPECT_EQ(m.distinct_invalid, 2);
  EXPECT_EQ(m.by_reason[static_cast<int>(invalid_reason::not_allowed_code)], 3);
  EXPECT_FALSE(m.has_mean);
  EXPECT_EQ(list_rows(m), (std::vector<std::string>{"value 1|Male 4", "value 2|Female 3", "not reported | 2",
                                                     "invalid X| 2", "invalid 9| 1", "reported | 10", "total | 12"}));
  EXPECT_EQ(list_rows(m, row_set::invalid), (std::vector<std::string>{"invalid X| 2", "invalid 9| 1"}));
}

TEST_F(model, AValueSectionKeepsEachHeldTextWithItsMeanAndMedian) {
  value_tally t;
  // Passing true adds a node for a text not yet held. The second "01" finds the first one's node
  // and raises its count to 2, while " 5" and "5 " are different texts and get a node each.
  for (const char* text : {"04", "01", " 5", "01", "5 "}) ++find_value_node(t, pack_text(text), true).count;
  // The head counts the records with nothing reported: this one makes the "not reported" row 1 and
  // lifts the total from 6 to 7.
  ++t.head;
  // An invalid text adds to reported and total but stays out of the mean and median, which rest on
  // the five valid values alone.
  count_invalid_value(t, "AB");
  made_section s;
  ASSERT_TRUE(s.make('F', find_test_entry('F', 19, section_kind::value), {.values = &t}, references));
  const section_model& m = s.model;
  EXPECT_EQ(m.total, 7);
  EXPECT_EQ(m.reported, 6);
  EXPECT_EQ(m.invalid, 1);
  EXPECT_EQ(m.distinct_invalid, 1);
  for (long long records : m.by_reason) EXPECT_EQ(records, 0);  // reasons not asked for
  // (1 + 1 + 4 + 5 + 5) / 5; the median is the third of 1 1 4 5 5.
  ASSERT_TRUE(m.has_mean);
  EXPECT_DOUBLE_EQ(m.mean, 3.2);
  ASSERT_TRUE(m.has_median);
  EXPECT_EQ(m.middle.whole, 4);
  EXPECT_FALSE(m.middle.half);
  // By value, then in the order first met: " 5" before "5 ".
  EXPECT_EQ(list_rows(m),
            (std::vector<std::string>{"value 01| 2", "value 04| 1", "value  5| 1", "value 5 | 1", "not reported | 1",
                                      "invalid AB| 1", "reported | 6", "total | 7", "mean 3.20|", "median 4|"}));
}

TEST_F(model, ACountySectionNamesItsCountiesAndCountsTheRecordsOfUnnamedOnes) {
  value_tally t;
  // The texts go in out of order to show that rows are sorted by value: 22001 comes out ahead of
  // 22003.
  for (const char* text : {"22003", "22001", "22999", "22999"}) ++find_value_node(t, pack_text(text), true).count;
  count_invalid_value(t, "ab");
  made_section s;
  ASSERT_TRUE(s.make('F', find_test_entry('F', 3, section_kind::county), {.values = &t}, references));
  EXPECT_EQ(s.model.label, "3");
  // This counts records, not distinct codes: 22999 is one code held by two records. Its row is
  // still listed, with an empty label.
  EXPECT_EQ(s.model.unnamed_counties, 2);
  EXPECT_EQ(list_rows(s.model),
            (std::vector<std::string>{"value 22001|Alder County 1", "value 22003|Birch Parish 1", "value 22999| 2",
                                      "not reported | 0", "invalid ab| 1", "reported | 5", "total | 5"}));
}

TEST_F(model, AnAmountSectionCountsItsBandsAndTheirMedian) {
  value_tally t;
  // The amounts sit on band edges: 100 is the last of 1-100, 101 the first of 101-200 and 5001 the
  // first over 5000. Zero has a band of its own.
  for (const char* text : {"00000", "00100", "00101", "05001", "00450"})
    ++find_value_node(t, pack_text(text), true).count;
  made_section s;
  ASSERT_TRUE(s.make('F', find_test_entry('F', 66, section_kind::amount_bands), {.values = &t}, references));
  std::vector<std::string> rows = list_rows(s.model, row_set::values);
  // Bands that hold no record still get a row, with a count of 0.
  EXPECT_EQ(rows, (std::vector<std::string>{"band 0| 1", "band 1-100| 1", "band 101-200| 1", "band 201-300| 0",
                                            "band 301-400| 0", "band 401-500| 1", "band 501-750| 0",
                                            "band 751-1000| 0", "band 1001-2000| 0", "band 2001-5000| 0",
                                            "band Over 5000| 1"}));
  EXPECT_TRUE(s.model.has_median);
  // The median comes from the amounts themselves and not from the bands: the third of 0, 100, 101,
  // 450, 5001.
  EXPECT_EQ(s.model.middle.whole, 101);
  EXPECT_FALSE(s.model.has_mean);
}

TEST_F(model, ARaceSummaryIsMadeOnlyWithARecordOfTwoOrMoreRaces) {
  race_groups groups = make_race_groups('F');
  race_group& group = *find_race_group(groups, 8);
  const catalogue_entry& entry = find_test_entry('F', 8, section_kind::race_summary);
  made_section s;
  // Six records are counted here, but the first two figures, the ones the summary rows show, are
  // zero, so make returns false.
  group.counts = race_combination{0, 0, 5, 1};
  EXPECT_FALSE(s.make('F', entry, {.race = &group}, references));
  // The four figures add up to the total of 20. The last, 6, is the not reported count, and the
  // other three give the 14 reported.
  group.counts = race_combination{3, 1, 10, 6};
  ASSERT_TRUE(s.make('F', entry, {.race = &group}, references));
  EXPECT_EQ(s.model.label, "08");
  EXPECT_EQ(s.model.title, "Child's Race - Two or More Races");
  EXPECT_TRUE(is_race_summary(s.model));
  EXPECT_EQ(list_rows(s.model), (std::vector<std::string>{"summary Two or More Races| 3",
                                                           "summary Unable to Determine plus Race| 1",
                                                           "not reported | 6", "reported | 14", "total | 20"}));
}

TEST_F(model, KeptCopiesHoldTheFiguresAndOnlyTheRowsAskedFor) {
  code_tally t;
  for (char c : std::string(" 12X")) count_code_character(t, static_cast<unsigned char>(c));
  made_section s;
  ASSERT_TRUE(s.make('F', find_test_entry('F', 7, section_kind::code), {.codes = &t}, references));
  const section_model figures = keep_figures(s.model);
  const section_model values = keep_value_rows(s.model);
  for (const section_model* kept : {&figures, &values}) {
    // A kept copy has no live pointer, so its rows can come only from what the copy itself holds.
    EXPECT_EQ(kept->live, nullptr);
    EXPECT_EQ(kept->label, "07");
    EXPECT_EQ(kept->invalid, 1);
    EXPECT_EQ(kept->distinct_invalid, 1);
    EXPECT_EQ(kept->total, 4);
  }
  // The invalid count of 1 survives in the copy, but the row for X does not. The copy of value
  // rows below leaves it out too.
  EXPECT_EQ(list_rows(figures), (std::vector<std::string>{"not reported | 1", "reported | 3", "total | 4"}));
  EXPECT_EQ(list_rows(values), (std::vector<std::string>{"value 1|Male 1", "value 2|Female 1", "not reported | 1",
                                                          "reported | 3", "total | 4"}));
}

// Notes what each renderer is handed.
class renderer_log : public section_renderer {
 public:
  void render_report_start(const report_model& report) override {
    log.push_back("report " + std::string(1, report.kind) + " " + report.state);
  }
  // The record count goes into each entry so that a test can see what the report held when the
  // section was handed over.
  void render_section(const report_model& report, const section_model& section) override {
    log.push_back(section.label + (is_race_summary(section) ? " races" : "") + " of " +
                  std::to_string(report.records));
  }
  std::vector<std::string> log;
};

TEST_F(model, AReportsSectionsGoToEachRendererInCatalogueOrder) {
  auto store = std::make_unique<tally_store>();
  create_tallies(*store, 'A', {2024, 6, 30});
  const std::string record = blank_record('A');
  walk_record(*store, test_line(record));
  finish_record_walk(*store);
  // The blank record reports no race, so the figure is set by hand, after the walk and before
  // rendering, to give element 25 alone a summary.
  find_race_group(store->races, 25)->counts.two_or_more = 1;
  renderer_log first, second;
  report_model facts;
  facts.kind = 'A';
  facts.state = "Louisiana";
  ASSERT_TRUE(render_report_sections(facts, *store, references, {}, {&first, &second}));
  EXPECT_EQ(first.log, second.log);
  // Stops the test before log[0] and begin() + 1 are used on a log that is too short.
  ASSERT_GT(first.log.size(), 3u);
  EXPECT_EQ(first.log[0], "report A Louisiana");
  // The report's records are its first section's (the one record); only
  // one race summary has anything to show.
  std::vector<std::string> sections(first.log.begin() + 1, first.log.end());
  size_t races = 0, expected = 0;
  for (const catalogue_entry& e : find_catalogue('A'))
    if (e.section != section_kind::none && e.section != section_kind::race_summary) ++expected;
  for (const std::string& s : sections) {
    EXPECT_TRUE(s.ends_with(" of 1")) << s;
    if (s.find("races") != std::string::npos) ++races;
  }
  EXPECT_EQ(races, 1u);
  EXPECT_EQ(sections.size(), expected + 1);
  EXPECT_NE(std::find(sections.begin(), sections.end(), "25 races of 1"), sections.end());
}

TEST_F(model, AMissingReferenceFileEndsTheReport) {
  // The name is relative, so the file is removed from the current directory. The assertion ends
  // the test if there was no file to remove.
  ASSERT_EQ(std::remove("elements_race"), 0);
  auto store = std::make_unique<tally_store>();
  create_tallies(*store, 'F', {2024, 6, 30});
  renderer_log log;
  EXPECT_FALSE(render_report_sections(report_model{}, *store, references, {}, {&log}));
  // The renderer has already been given the report's start when the failure comes, so a renderer
  // must cope with a start that no section follows. The entry ends in a blank because the state is
  // empty.
  EXPECT_EQ(log.log, (std::vector<std::string>{"report F "}));
  EXPECT_STREQ(failed_reference_file(references), "elements_race");
}

}  // namespace
