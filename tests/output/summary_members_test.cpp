// The run summary's members, rendered from sections of the report model
// made from small hand-made tallies: a report's facts and records, a
// section's counts, value rows as the record held them, invalid records
// by reason, mean and median; and the kept summary a comparison takes,
// which must hold what the text read back holds.
#include "output/summary.h"

#include <nlohmann/json.hpp>

#include <string>

#include "judge/summary_schema.h"
#include "report/report_fixture.h"
#include "support/section_support.h"

namespace {

using json = nlohmann::json;

class summary_members : public report_fixture {
 protected:
  void SetUp() override {
    report_fixture::SetUp();
    build_date_calendar(calendar, today);
    dates.calendar = &calendar;
    for (const char* text : {"20010507", "20011231", "19991231", "        ", "20011301", "18500101", "20300101"})
      count_date_text(dates, text, 8);
    // Seven records in each section, as in a report.
    for (const char* text : {"04", "01", " 5"}) ++find_value_node(values, pack_text(text), true).count;
    values.head = 4;
    for (char c : std::string("11 2   ")) count_code_character(codes, static_cast<unsigned char>(c));
  }

  // One foster care report: a date section, a value section and a code
  // section, as the pass renders them.
  void render(run_summary& summary) {
    model_options options;
    options.count_reasons = true;
    options.today = today;
    report_model facts;
    facts.kind = 'F';
    facts.state_code = "22";
    facts.state = "Louisiana";
    facts.report_period = "202409";
    summary.render_report_start(facts);
    made_section s;
    ASSERT_TRUE(s.make('F', find_test_entry('F', 5, section_kind::date), {.values = &dates}, references, options));
    facts.records = s.model.total;
    summary.render_section(facts, s.model);
    ASSERT_TRUE(s.make('F', find_test_entry('F', 19, section_kind::value), {.values = &values}, references, options));
    summary.render_section(facts, s.model);
    ASSERT_TRUE(s.make('F', find_test_entry('F', 7, section_kind::code), {.codes = &codes}, references, options));
    summary.render_section(facts, s.model);
  }

  static summary_facts make_facts() {
    summary_facts facts;
    facts.program_version = "1.1.0";
    facts.input_name = "in.txt";
    facts.input_size = 42;
    facts.run_timestamp = "03/07/2025 02:05PM";
    facts.report_names[0] = "fc.txt";
    facts.report_names[1] = "ad.txt";
    return facts;
  }

  const run_date today{2025, 3, 7};
  date_calendar calendar;
  value_tally dates, values;
  code_tally codes;
};

TEST_F(summary_members, EachSectionShowsItsCountsRowsReasonsAndNumbers) {
  run_summary summary;
  summary.start_collecting();
  render(summary);
  const json j = json::parse(summary.build_text(make_facts()));
  EXPECT_EQ(j["format"], "morvel-freq summary");
  EXPECT_EQ(j["version"], 1);
  EXPECT_EQ(j["run_date"], "2025-03-07T14:05");
  EXPECT_EQ(j["input"]["size"], 42);
  ASSERT_EQ(j["reports"].size(), 1u);
  const json& r = j["reports"][0];
  EXPECT_EQ(r["report"], "Foster Care");
  EXPECT_EQ(r["file"], "fc.txt");
  EXPECT_EQ(r["state"], "Louisiana");
  EXPECT_EQ(r["report_period"], "202409");
  EXPECT_EQ(r["records"], 7);
  EXPECT_FALSE(r.contains("previous_report_period"));
  ASSERT_EQ(r["sections"].size(), 3u);

  const json& date = r["sections"][0];
  EXPECT_EQ(date["label"], "05");
  EXPECT_EQ(date["title"], "Title of F 05");
  EXPECT_EQ(date["kind"], "date");
  EXPECT_EQ(date["total"], 7);
  EXPECT_EQ(date["not_reported"], 1);
  EXPECT_EQ(date["reported"], 6);
  EXPECT_EQ(date["invalid"]["count"], 3);
  EXPECT_EQ(date["invalid"]["distinct"], 3);
  EXPECT_EQ(date["invalid"]["by_reason"],
            json({{"not a calendar date", 1}, {"before 1900", 1}, {"after the run date", 1}}));
  EXPECT_EQ(date["rows"], json::parse(R"([{"row":"value","value":"1999","label":null,"count":1},
                                          {"row":"value","value":"2001","label":null,"count":2}])"));
  EXPECT_TRUE(date["mean"].is_null());
  EXPECT_TRUE(date["median"].is_null());
  EXPECT_FALSE(date.contains("shift"));

  // (1 + 4 + 5) / 3 with two decimals; the held text " 5" kept.
  const json& value = r["sections"][1];
  EXPECT_EQ(value["mean"], 3.33);
  EXPECT_EQ(value["median"], 4);
  EXPECT_EQ(value["rows"][2]["value"], " 5");

  const json& code = r["sections"][2];
  EXPECT_EQ(code["kind"], "code");
  EXPECT_EQ(code["rows"][0]["label"], "Male");
  EXPECT_EQ(code["rows"][1]["count"], 1);
  EXPECT_EQ(code["invalid"]["by_reason"], json::object());
  EXPECT_FALSE(j.contains("rules"));
  EXPECT_FALSE(j.contains("previous"));
}

TEST_F(summary_members, AMedianHalfwayIsAHalfAndTheKeptSummaryHoldsWhatTheTextHolds) {
  ++find_value_node(values, pack_text("07"), true).count;  // 1 4 5 7: the median 4.5
  --values.head;
  run_summary summary;
  summary.start_collecting();
  render(summary);
  const summary_facts facts = make_facts();
  const std::string text = summary.build_text(facts);
  EXPECT_EQ(json::parse(text)["reports"][0]["sections"][1]["median"], 4.5);
  const kept_summary from_model = summary.make_kept_summary(facts);
  kept_summary from_text;
  std::string why;
  ASSERT_EQ(read_summary_text(text, &from_text, &why), 1) << why;
  EXPECT_EQ(from_model.run_date, from_text.run_date);
  EXPECT_EQ(from_model.input_name, from_text.input_name);
  ASSERT_EQ(from_model.reports.size(), 1u);
  ASSERT_EQ(from_text.reports.size(), 1u);
  const report_model& a = from_model.reports[0];
  const report_model& b = from_text.reports[0];
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.report_period, b.report_period);
  EXPECT_EQ(a.records, b.records);
  ASSERT_EQ(a.sections.size(), b.sections.size());
  for (size_t i = 0; i < a.sections.size(); ++i) {
    const section_model &x = a.sections[i], &y = b.sections[i];
    EXPECT_EQ(x.label, y.label);
    EXPECT_EQ(x.title, y.title);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.total, y.total);
    EXPECT_EQ(x.not_reported, y.not_reported);
    EXPECT_EQ(x.reported, y.reported);
    EXPECT_EQ(x.invalid, y.invalid);
    ASSERT_EQ(x.value_rows.size(), y.value_rows.size()) << x.label;
    for (size_t k = 0; k < x.value_rows.size(); ++k) {
      EXPECT_EQ(x.value_rows[k].kind, y.value_rows[k].kind);
      EXPECT_EQ(x.value_rows[k].value, y.value_rows[k].value);
      EXPECT_EQ(x.value_rows[k].label, y.value_rows[k].label);
      EXPECT_EQ(x.value_rows[k].count, y.value_rows[k].count);
    }
  }
}

TEST(SummarySchema, EveryKindsNameReadsBackAsThatKind) {
  for (section_kind kind : {section_kind::code, section_kind::flag, section_kind::county, section_kind::value,
                            section_kind::amount_bands, section_kind::date, section_kind::race_summary})
    EXPECT_EQ(find_section_kind(section_kind_name(kind)), kind) << section_kind_name(kind);
  EXPECT_EQ(find_section_kind("none"), section_kind::none);
  EXPECT_EQ(find_section_kind("Code"), section_kind::none);
  table_row_kind kind = table_row_kind::total;
  EXPECT_TRUE(find_value_row_kind("band", &kind));
  EXPECT_EQ(kind, table_row_kind::band);
  EXPECT_FALSE(find_value_row_kind("invalid", &kind));
  EXPECT_FALSE(find_value_row_kind("total", &kind));
  EXPECT_EQ(kind, table_row_kind::band);
}

}  // namespace
