// The models that judge the fuzz targets catch what they are there to
// catch: each passes what the program does and fails on the same outcome
// with one thing wrong in it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../fuzz/rules_model.h"
#include "../../fuzz/run_model.h"
#include "../../fuzz/summary_model.h"
#include "support/run_support.h"

namespace {

// A small data file (three foster care records, one adoption record) with
// the sample reference files and a rules part, as one input of morvel-fuzz;
// its edit changes the first record's sex code, so that the second run's
// shares move.
std::string make_fuzz_input(const std::string& rules) {
  std::string f1 = blank_record('F'), f2 = blank_record('F'), a1 = blank_record('A');
  put_at(f1, 1, "22202409");
  put_at(f1, 42, "1");
  put_at(f2, 1, "22202409");
  put_at(f2, 42, "2");
  put_at(a1, 1, "22202409");
  const std::string data =
      "@FOSTER CARE\ndropped\n" + f1 + "\n" + f2 + "\n" + f2 + "\n$ADOPTION\ndropped\n" + a1 + "\n#END\n";
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples/";
  // Style byte 0; one edit: line 2 (the first record), column 41, made '2'.
  const std::string edits = std::string("\x00\x00\x02\x00\x29\x00\x32", 7);
  return data + "\n~~~~\n" + read_file(examples + "elements_race") + "\n~~~~\n" + read_file(examples + "county_names") +
         "\n~~~~\n" + rules + "\n~~~~\n" + edits;
}

// Makes both runs with the built program in a fresh folder, `tamper`
// changing the outcome of each run after the first before it is judged.
std::string judge_runs(const std::string& input, const std::function<void(run_model::run_outcome&)>& tamper) {
  // An empty result means that the model found nothing wrong; any other text is its complaint.
  const run_model::fuzz_files files = run_model::split_fuzz_input(input);
  scratch_dir dir;
  write_file(dir.file(run_model::data_name), std::string(files.data));
  write_file(dir.file(run_model::elements_name), std::string(files.elements));
  write_file(dir.file(run_model::counties_name), std::string(files.counties));
  int runs = 0;
  // Both callbacks hold references to the locals here, so they may be used only until check_runs
  // returns.
  auto run = [&](const std::vector<std::string>& args, const std::string& console) {
    program_result r = run_program_args(dir.path, args, console);
    run_model::run_outcome outcome;
    outcome.status = r.status;
    outcome.out = r.out;
    outcome.err = r.err;
    // The whole folder is taken, inputs included, and not just the expected outputs, so that a
    // missing or an extra file shows in the outcome.
    for (const std::string& f : list_dir(dir.path)) outcome.files[f] = read_file(dir.file(f));
    // The first run is passed on as it was. Tampering touches only the copy in memory; the files
    // on disk stay as the program wrote them.
    if (++runs >= 2) tamper(outcome);
    return outcome;
  };
  auto write = [&](const std::string& name, const std::string& content) { write_file(dir.file(name), content); };
  return run_model::check_runs(files, run, write);
}

// A shift of 33.33pp is over the 1pp limit, so the first rule gives the second run one failure;
// the tampering below relies on the text "1 failed".
const char broken_rules[] =
    "report,element,measure,limit,level\n"
    "*,07,shift,1pp,fail\n"
    "*,*,invalid,50%,warn\n";

TEST(FuzzModels, TheRunModelPassesBothRunsAndCatchesEachOutputMadeWrong) {
  const std::string input = make_fuzz_input(broken_rules);
  // The untouched outcome has to pass first, or the complaints expected further down would prove
  // nothing about the tampering.
  EXPECT_EQ(judge_runs(input, [](run_model::run_outcome&) {}), "");
  // The first record's sex changes from 1 to 2: element 07's shift is 33.33pp,
  // which breaks the fail rule.
  EXPECT_EQ(judge_runs(input,
                       [](run_model::run_outcome& o) {
                         EXPECT_EQ(o.status, 1);
                         EXPECT_NE(o.out.find("FAIL  Foster Care 07"), std::string::npos);
                       }),
            "");

  // Each entry changes one thing in an outcome that otherwise passes. Where a text to be replaced
  // is not found, replace throws at npos, so an entry cannot quietly leave the outcome as it was.
  const std::vector<std::pair<const char*, std::function<void(run_model::run_outcome&)>>> wrongs = {
      {"a status without the failure", [](run_model::run_outcome& o) { o.status = 0; }},
      {"a change table row more", [](run_model::run_outcome& o) { o.files["changes"] += "Foster Care,,,x,,,,,,,\n"; }},
      {"a change table of other figures",
       [](run_model::run_outcome& o) {
         std::string& c = o.files["changes"];
         c.replace(c.find("33.33"), 5, "33.34");
       }},
      {"a verdict that counts another failure",
       [](run_model::run_outcome& o) { o.out.replace(o.out.find("1 failed"), 8, "2 failed"); }},
      {"a summary cut short",
       [](run_model::run_outcome& o) {
         std::string& s = o.files["next_summary"];
         s.resize(s.size() - 3);
       }},
      {"a summary with another shift",
       [](run_model::run_outcome& o) {
         std::string& s = o.files["next_summary"];
         // 33.3 is only 0.03 away from the right figure, so the model has to compare the shift to
         // its last decimal.
         s.replace(s.find("\"shift\": 33.33"), 14, "\"shift\": 33.3");
       }},
      {"an output left out", [](run_model::run_outcome& o) { o.files.erase("next_tables"); }},
      {"a file more", [](run_model::run_outcome& o) { o.files["stray"] = ""; }},
  };
  for (const auto& [what, tamper] : wrongs) {
    SCOPED_TRACE(what);
    EXPECT_NE(judge_runs(input, tamper), "");
  }
}

// The limit "lots" cannot be read. The model must accept the outcomes all the same, and no run
// after the first may print a verdict.
TEST(FuzzModels, ARulesFileTheCommandLineRefusesIsJudgedThenLeftOut) {
  EXPECT_EQ(judge_runs(make_fuzz_input("report,element,measure,limit,level\n*,*,invalid,lots,warn\n"),
                       [](run_model::run_outcome& o) { EXPECT_EQ(o.out.find("Verdict:"), std::string::npos); }),
            "");
}

// Figure bytes: both reports in both runs, with records, sections and rows.
const std::string figure_bytes(
    "\x03\x40\x00\x00\x3c\x00\x00\x01\x05\x05\x00\x00\x02\x00\x00\x03\x01\x00\x00\x20"
    "\x00\x00\x07\x00\x01\x03\x20\x00\x00\x10\x00\x00\x02\x03\x00\x04\x00\x00\x01\x00"
    "\x00\x02\x00\x00\x00\x11\x00\x00\x03",
    49);

TEST(FuzzModels, TheRulesModelPassesTheVerdictAndCatchesEachPartMadeWrong) {
  rule_set rules;
  std::string why;
  ASSERT_TRUE(parse_rules_text(run_model::standard_rules, "rules.csv", true, &rules, &why)) << why;
  rules_model::made_figures made;
  rules_model::make_figures(figure_bytes, &made);
  const summary_comparison comparison = compare_summaries(made.then, made.now);
  // The checks point at elements of rules.rules, so the rule set must stay alive and its vector
  // unchanged while the verdict or a copy of it is in use.
  const verdict v = judge_rules(rules, made.figures, &comparison);
  // The cases below change checks[0] and drop the last check, so an empty verdict has to stop the
  // test here.
  ASSERT_GT(v.checks.size(), 10u);
  EXPECT_EQ(rules_model::verdict_problem(rules, made.figures, &comparison, v), "");
  // The same rules and figures go through the fuzz target's own entry, joined as one input.
  EXPECT_EQ(rules_model::check_rules_input(std::string(run_model::standard_rules) + "\n~~~~\n" + figure_bytes), "");

  verdict flipped = v;
  // The totals are left alone, so the flipped check no longer agrees with them or with the
  // figures.
  flipped.checks[0].broken = !flipped.checks[0].broken;
  EXPECT_NE(rules_model::verdict_problem(rules, made.figures, &comparison, flipped), "");
  verdict short_one = v;
  short_one.checks.pop_back();
  EXPECT_NE(rules_model::verdict_problem(rules, made.figures, &comparison, short_one), "");
  verdict more_held = v;
  ++more_held.held;
  EXPECT_NE(rules_model::verdict_problem(rules, made.figures, &comparison, more_held), "");
  verdict other_rule = v;
  const rule* last = &rules.rules.back();
  // If the first check already belongs to the last rule, the first rule is taken instead, so that
  // the pointer really changes.
  other_rule.checks[0].judged = other_rule.checks[0].judged == last ? &rules.rules[0] : last;
  EXPECT_NE(rules_model::verdict_problem(rules, made.figures, &comparison, other_rule), "");

  EXPECT_NE(rules_model::refusal_problem("a\nb", "rules.csv:3:report: x"), "");
  EXPECT_NE(rules_model::refusal_problem("a\nb", "other.csv:1:report: x"), "");
  EXPECT_EQ(rules_model::refusal_problem("a\nb", "rules.csv:2:limit: 'x' is not a limit"), "");
}

// The counts add up: 1 invalid and 2 in the row make 3 reported, and 1 not reported makes the
// total of 4.
const char small_summary[] =
    "{\"format\":\"morvel-freq summary\",\"version\":1,\"run_date\":\"2024-10-01T09:30\","
    "\"input\":{\"name\":\"a.txt\",\"sha256\":\"00\"},\"reports\":[{\"report\":\"Foster Care\",\"state\":\"\","
    "\"report_period\":\"202409\",\"records\":4,\"sections\":[{\"label\":\"3\",\"title\":\"County\",\"kind\":"
    "\"county\",\"total\":4,\"not_reported\":1,\"reported\":3,\"invalid\":{\"count\":1},\"rows\":[{\"row\":\"value\","
    "\"value\":\"22001\",\"label\":\"A\",\"count\":2}]}]}]}";

TEST(FuzzModels, TheSummaryModelPassesComparisonsAndCatchesEachFigureMadeWrong) {
  // Only the first match is replaced, in a copy. The invalid count is 1, so "count":2 can match
  // only the row's.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  // Both replacements are needed for the counts to agree again: 1 invalid and 3 in the row make 4
  // reported, with 0 not reported.
  const std::string other =
      replaced(replaced(small_summary, "\"not_reported\":1,\"reported\":3", "\"not_reported\":0,\"reported\":4"),
               "\"count\":2", "\"count\":3");
  const std::string pair = std::string(small_summary) + "\n~~~~\n" + other;
  EXPECT_EQ(summary_model::check_summary_input(pair), "");

  kept_summary a, b;
  std::string why;
  ASSERT_TRUE(read_summary_text(small_summary, &a, &why)) << why;
  ASSERT_TRUE(read_summary_text(other, &b, &why)) << why;
  const summary_comparison ab = compare_summaries(a, b), ba = compare_summaries(b, a);
  ASSERT_TRUE(ab.reports[0].sections[0].has_shift);
  // The row goes from 2 of 4 to 3 of 4 and not reported from 1 of 4 to none, each a move of 25
  // points.
  EXPECT_EQ(format_share(ab.reports[0].sections[0].shift), "25.00");

  summary_comparison shifted = ab;
  // Only one direction is changed, so the comparison and its reverse no longer mirror each other.
  shifted.reports[0].sections[0].shift.magnitude += 1;
  EXPECT_NE(summary_model::mirror_problem(shifted, ba), "");
  // A summary compared with itself can show no change, so even a magnitude of 1 is wrong.
  summary_comparison changed = compare_summaries(a, a);
  changed.reports[0].sections[0].valid.change.magnitude = 1;
  EXPECT_NE(summary_model::self_comparison_problem(a, changed), "");
  summary_comparison past_hundred = ab;
  past_hundred.reports[0].sections[0].rows[0].figures.share_now.magnitude *= 100;
  EXPECT_NE(summary_model::comparison_problem(past_hundred), "");
  kept_summary unequal = a;
  // With 1 in the row and 1 invalid, only 2 of the 3 reported values are accounted for.
  unequal.reports[0].sections[0].value_rows[0].count = 1;
  EXPECT_NE(summary_model::read_problem(unequal), "");
}

}  // namespace
