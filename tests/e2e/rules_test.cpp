// --rules of the built program: each verdict with its console lines and
// exit status on a hand-made file whose figures are known, every output in
// place on a FAIL, nothing else changed by the rules, usage errors before
// anything is asked or created, no verdict after a failed run, the rules
// file protected, the summary's rules against the tables, and the README's
// examples on the sample data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_support.h"

namespace {

using json = nlohmann::json;

const char rules_header[] = "report,element,measure,limit,level\n";

// 20 foster care records: element 07 holds 17 valid codes, 2 blanks and one
// invalid 9 (5%, 10%); element 3 holds 10 codes named by county_names, 5
// codes of the state it does not name and 3 of another state (8 unnamed,
// 40%) and 2 blanks. 10 adoption records.
std::string make_known_input() {
  std::string text = "@FOSTER CARE\ndropped\n";
  for (int i = 0; i < 20; ++i) {
    std::string f = blank_record('F');
    put_at(f, 1, "22202409");
    put_at(f, 9, i < 10 ? "22001" : i < 15 ? "22007" : i < 18 ? "06001" : "     ");
    put_at(f, 42, i < 12 ? "1" : i < 17 ? "2" : i < 19 ? " " : "9");
    text += f + "\n";
  }
  text += "$ADOPTION\ndropped\n";
  for (int i = 0; i < 10; ++i) {
    std::string a = blank_record('A');
    put_at(a, 1, "22202409");
    text += a + "\n";
  }
  return text + "#\n";
}

class RulesRun : public scratch_folder_fixture {
 protected:
  void SetUp() override {
    scratch_folder_fixture::SetUp();
    write_file(dir.file("input.txt"), make_known_input());
  }
};

const std::vector<std::string> every_output = {"--tables", "t.csv", "--summary", "s.json", "--overview", "p.html",
                                               "--invalid-list", "l.csv"};

std::vector<std::string> with_names(std::vector<std::string> args) {
  for (const char* name : {"input.txt", "fc.txt", "ad.txt"}) args.push_back(name);
  return args;
}

TEST_F(RulesRun, EachRulesFileGivesItsVerdictAndStatus) {
  struct verdict_case {
    std::string rows;
    std::string verdict;  // what the console shows after the run's own lines
    int status;
  };
  const verdict_case cases[] = {
      {"*,07,invalid,5%,fail\nFoster Care,07,not reported,10%,warn\n",
       "\nVerdict: PASS (0 failed, 0 warnings, 2 held)\n", 0},
      {"Foster Care,07,invalid,4.99%,warn\n",
       "\nWARN  Foster Care 07 Title of F 07: invalid 5.00% > 4.99%\nVerdict: WARN (0 failed, 1 warning, 0 held)\n", 0},
      {"*,07,invalid count,0,fail\n",
       "\nFAIL  Foster Care 07 Title of F 07: invalid count 1 > 0\nVerdict: FAIL (1 failed, 0 warnings, 0 held)\n", 1},
      {"Foster Care,3,unnamed counties,39.99%,fail\n*,3,unnamed counties,40%,warn\n",
       "\nFAIL  Foster Care 3 Title of F 03: unnamed counties 40.00% > 39.99%\n"
       "Verdict: FAIL (1 failed, 0 warnings, 1 held)\n",
       1},
      // fail lines first, whatever the report
      {"Foster Care,*,records,max 19,warn\nAdoption,*,records,min 11,fail\n",
       "\nFAIL  Adoption: records 10 < 11\nWARN  Foster Care: records 20 > 19\n"
       "Verdict: FAIL (1 failed, 1 warning, 0 held)\n",
       1},
      // the most specific rule of a level wins: 07 may hold one invalid value
      {"*,*,invalid count,0,warn\nFoster Care,07,invalid count,1,warn\nFoster Care,07,invalid,5%,fail\n",
       "\nVerdict: PASS (0 failed, 0 warnings, ", 0},
  };
  // The run without rules: what every run with rules must also show.
  program_result plain = run_program_args(dir.path, with_names(every_output));
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Without a verdict the progress line ends with its own line end; with
  // one, the verdict's lines follow it.
  ASSERT_EQ(plain.out, progress_line_ended);
  plain.out.pop_back();
  std::map<std::string, std::string> plain_files;
  for (const char* name : {"fc.txt", "ad.txt", "t.csv", "l.csv"}) plain_files[name] = read_file(dir.file(name));

  for (const verdict_case& c : cases) {
    for (const char* name : {"fc.txt", "ad.txt", "t.csv", "s.json", "p.html", "l.csv"})
      std::remove(dir.file(name).c_str());
    write_file(dir.file("rules.csv"), rules_header + c.rows);
    std::vector<std::string> args = every_output;
    args.insert(args.begin(), {"--rules", "rules.csv"});
    program_result r = run_program_args(dir.path, with_names(args));
    EXPECT_EQ(r.status, c.status) << c.rows << r.err;
    EXPECT_EQ(r.err, "") << c.rows;
    ASSERT_EQ(r.out.substr(0, plain.out.size()), plain.out) << c.rows;
    std::string verdict = r.out.substr(plain.out.size());
    // The last case's count of sections held is checked in its summary below.
    EXPECT_EQ(verdict.substr(0, c.verdict.size()), c.verdict) << c.rows;
    EXPECT_EQ(verdict.back(), '\n');
    if (c.verdict.back() == '\n') {
      EXPECT_EQ(verdict, c.verdict) << c.rows;
    }
    // Every output is in place, FAIL or not; the rules change none but the
    // summary and the page.
    // A report's first line gives the minute of its run, which may differ.
    for (const auto& [name, text] : plain_files) {
      bool report = name == "fc.txt" || name == "ad.txt";
      std::string now = read_file(dir.file(name));
      EXPECT_EQ(report ? after_date_line(now) : now, report ? after_date_line(text) : text) << c.rows << name;
    }
    json summary = json::parse(read_file(dir.file("s.json")));
    EXPECT_EQ(summary["rules"]["verdict"], verdict.substr(verdict.find("Verdict: ") + 9, 4)) << c.rows;
    std::string page = read_file(dir.file("p.html"));
    EXPECT_NE(page.find("<h2 id=\"verdict\">" + verdict.substr(verdict.find("Verdict: "), 13) + "</h2>"),
              std::string::npos)
        << c.rows;
  }
  // The last case: 07 judged by its own warn rule (held) and fail rule
  // (held); every other section by the * rule.
  json summary = json::parse(read_file(dir.file("s.json")));
  const json& rules = summary["rules"]["rules"];
  ASSERT_EQ(rules.size(), 3u);
  for (const json& check : rules[0]["checks"]) EXPECT_NE(check["element"], "07");
  EXPECT_EQ(summary["rules"]["held"], rules[0]["checks"].size() + 2);
  ASSERT_EQ(rules[1]["checks"].size(), 1u);
  EXPECT_EQ(rules[1]["checks"][0]["result"], "held");
  EXPECT_EQ(rules[2]["checks"][0]["count"], 1);
  EXPECT_EQ(rules[2]["checks"][0]["of"], 20);
}

TEST_F(RulesRun, AProblemWithTheRulesIsAUsageErrorBeforeAnythingHappens) {
  struct usage_case {
    std::string rules;  // the file's text; empty: rules.csv is not there
    std::string rules_name;
    std::string message;
  };
  mkdir(dir.file("folder").c_str(), 0755);
  const usage_case cases[] = {
      {std::string(rules_header) + "*,*,invalid,2,warn\n", "rules.csv",
       "rules.csv:2:limit: '2' is not a limit for invalid: write a share such as 2%"},
      {"\xEF\xBB\xBF# mine\r\n" + std::string(rules_header) + "*,*,invalid,2%,warn\r\n\r\n*,*,Invalid,3%,WARN\r\n",
       "rules.csv", "rules.csv:5:report: the same report, element, measure and level as the rule on line 3"},
      {std::string(rules_header) + "*,*,shift,2pp,warn\n", "rules.csv", "rules.csv:2:measure: shift needs --compare"},
      {std::string(rules_header) + "*,*,records change,10%,warn\n", "rules.csv",
       "rules.csv:2:measure: records change needs --compare"},
      {"", "missing.csv", "missing.csv: cannot be read"},
      {"", "folder", "folder: cannot be read"},
      // control characters of a field and of the name, shown as \xHH
      {std::string(rules_header) + "Foster Care,07,invalid,2%,\x1b[2K\rfail\n", "rules.csv",
       "rules.csv:2:level: '\\x1b[2K\\x0dfail' is not a level: warn or fail"},
      {std::string(rules_header) + "*,*,invalid,2,warn\n", "r\x1b]0;x\x07.csv",
       "r\\x1b]0;x\\x07.csv:2:limit: '2' is not a limit for invalid: write a share such as 2%"},
      {"", "gone\x1b[2J.csv", "gone\\x1b[2J.csv: cannot be read"},
  };
  write_file(dir.file("fc.txt"), "kept\n");
  for (const usage_case& c : cases) {
    if (!c.rules.empty()) write_file(dir.file(c.rules_name), c.rules);
    std::vector<std::string> before = list_dir(dir.path);
    // With no names the run would ask for them first; with names and
    // outputs it would create them.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--rules", c.rules_name},
          with_names({"--rules=" + c.rules_name, "--summary", "s.json", "--overview", "p.html"})}) {
      program_result r = run_program_args(dir.path, args, "input.txt\nfc.txt\nad.txt\n");
      EXPECT_EQ(r.status, 2) << c.message;
      EXPECT_EQ(r.out, "") << c.message;
      EXPECT_EQ(r.err, "morvel-freq: " + c.message + "\nTry 'morvel-freq --help'.\n");
      EXPECT_EQ(list_dir(dir.path), before) << c.message;
      EXPECT_EQ(read_file(dir.file("fc.txt")), "kept\n");
    }
  }
}

TEST_F(RulesRun, AFailedRunGivesNoVerdictAndNoOutputMayReplaceTheRules) {
  const std::string rules = std::string(rules_header) + "*,*,invalid,5%,fail\n";
  write_file(dir.file("rules.csv"), rules);
  struct failed_case {
    std::vector<std::string> args;
    std::string message;
  };
  const failed_case cases[] = {
      {{"--rules", "rules.csv", "missing.txt", "fc.txt", "ad.txt"}, "\nUnable to open Input file missing.txt.\n"},
      {{"--rules", "rules.csv", "--summary", "./rules.csv", "input.txt", "fc.txt", "ad.txt"},
       "\nUnable to open summary ./rules.csv.\n./rules.csv is the rules file.\n"},
      {{"--rules", "rules.csv", "input.txt", "rules.csv", "ad.txt"},
       "\nUnable to open Foster Care report file rules.csv.\nrules.csv is the rules file.\n"},
  };
  for (const failed_case& c : cases) {
    program_result r = run_program_args(dir.path, c.args);
    EXPECT_EQ(r.status, 255) << c.message;
    EXPECT_EQ(r.err, c.message + "Terminating program.\n");
    EXPECT_EQ(r.out.find("Verdict"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir.file("rules.csv")), rules);
  }
}

TEST_F(RulesRun, ThePromptsAskAsBeforeAndTheVerdictFollows) {
  write_file(dir.file("rules.csv"), std::string(rules_header) + "*,07,invalid,4%,fail\n");
  const std::string answers = "input.txt\nfc.txt\nad.txt\n";
  program_result plain = run_program(dir.path, answers);
  program_result r = run_program_args(dir.path, {"--rules", "rules.csv"}, answers);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, plain.out + "\nFAIL  Foster Care 07 Title of F 07: invalid 5.00% > 4%\n"
                               "Verdict: FAIL (1 failed, 0 warnings, 0 held)\n");
}

// Sections of the tables by report and label, with the counts rules judge.
struct table_counts {
  long long invalid = 0, not_reported = 0, unnamed = 0, total = 0;
};

TEST(RulesSample, TheSummaryJudgesEachSectionAsItsTablesCountIt) {
  scratch_dir dir;
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  for (const char* name : {"input.txt", "elements_race", "county_names", "rules.csv"})
    write_file(dir.file(name), read_file(examples + "/" + name));
  program_result r = run_program_args(
      dir.path, {"--rules", "rules.csv", "--tables", "t.csv", "--summary", "s.json", "input.txt", "fc.txt", "ad.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, table_counts> sections;
  std::vector<std::vector<std::string>> rows = parse_csv(read_file(dir.file("t.csv")));
  for (size_t i = 1; i < rows.size(); ++i) {
    table_counts& s = sections[rows[i][0] + " " + rows[i][1]];
    if (rows[i][6].empty()) continue;  // a mean or median
    long long frequency = std::stoll(rows[i][6]);
    if (rows[i][3] == "invalid") s.invalid += frequency;
    if (rows[i][3] == "not reported") s.not_reported += frequency;
    if (rows[i][3] == "total") s.total = frequency;
    // A county row without a county name.
    if (rows[i][0] == "Foster Care" && rows[i][1] == "3" && rows[i][3] == "value" && rows[i][5].empty())
      s.unnamed += frequency;
  }
  json summary = json::parse(read_file(dir.file("s.json")));
  const json& verdict = summary["rules"];
  EXPECT_EQ(verdict["file"], "rules.csv");
  int failed = 0, warnings = 0, held = 0, broken_lines = 0;
  for (const json& rule : verdict["rules"]) {
    std::string limit = rule["limit"];
    for (const json& check : rule["checks"]) {
      std::string result = check["result"];
      if (rule["measure"] == "records") {
        // The example's one records rule: a foster care minimum. Every
        // section counts every record; the first is county 3.
        ASSERT_EQ(rule["report"], "Foster Care");
        EXPECT_EQ(check["count"], sections["Foster Care 3"].total);
        EXPECT_EQ(result, check["count"] < std::stoll(limit.substr(4)) ? "broken" : "held");
      } else {
        const table_counts& s = sections[std::string(check["report"]) + " " + std::string(check["element"])];
        const std::string measure = rule["measure"];
        long long count = measure == "not reported" ? s.not_reported : measure == "invalid" ? s.invalid : s.unnamed;
        EXPECT_EQ(check["count"], count) << check;
        EXPECT_EQ(check["of"], s.total) << check;
        // The limits of the example file are whole percentages.
        long long percent = std::stoll(limit.substr(0, limit.size() - 1));
        EXPECT_EQ(result, count * 100 > percent * s.total ? "broken" : "held") << check;
      }
      if (result == "held") {
        ++held;
      } else {
        ++broken_lines;
        ++(rule["level"] == "fail" ? failed : warnings);
      }
    }
  }
  EXPECT_EQ(verdict["failed"], failed);
  EXPECT_EQ(verdict["warnings"], warnings);
  EXPECT_EQ(verdict["held"], held);
  std::istringstream out(r.out);
  int lines = 0;
  for (std::string line; std::getline(out, line);)
    lines += line.rfind("WARN  ", 0) == 0 || line.rfind("FAIL  ", 0) == 0;
  EXPECT_EQ(lines, broken_lines);
}

// Change rules against the comparison's own figures: each section's shift
// and each report's record count change as the change table gives them.
TEST(RulesSample, ChangeRulesJudgeTheComparisonAsTheChangeTableShowsIt) {
  scratch_dir dir;
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  for (const char* name : {"input.txt", "input-next.txt", "elements_race", "county_names"})
    write_file(dir.file(name), read_file(examples + "/" + name));
  ASSERT_EQ(run_program_args(dir.path, {"--summary", "s1.json", "input.txt", "fc1.txt", "ad1.txt"}).status, 0);
  write_file(dir.file("rules.csv"), std::string(rules_header) +
                                        "*,*,shift,3pp,warn\n*,*,shift,10pp,fail\n*,*,records change,10%,warn\n"
                                        "Adoption,*,records change,min 1%,fail\n");
  // The rules alone show the comparison.
  program_result r = run_program_args(
      dir.path, {"--compare", "s1.json", "--rules", "rules.csv", "input-next.txt", "fc.txt", "ad.txt"});
  program_result with_changes = run_program_args(
      dir.path, {"--compare", "s1.json", "--changes", "ch.csv", "input-next.txt", "fc2.txt", "ad2.txt"});
  ASSERT_EQ(with_changes.status, 0) << with_changes.err;
  std::vector<std::string> expected;  // the broken checks' lines, fail first
  std::vector<std::string> warned;
  std::vector<std::vector<std::string>> rows = parse_csv(read_file(dir.file("ch.csv")));
  int held = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i];
    if (row[3] == "shift" && !row[10].empty()) {
      const double shift = std::stod(row[10]);
      // Away from the limits, the two decimals tell.
      ASSERT_TRUE(std::abs(shift - 3) > 0.01 && std::abs(shift - 10) > 0.01) << row[1];
      const std::string line = row[0] + " " + row[1] + " " + row[2] + ": shift " + row[10] + "pp > ";
      if (shift > 10) expected.push_back("FAIL  " + line + "10pp");
      if (shift > 3) warned.push_back("WARN  " + line + "3pp");
      held += (shift <= 10) + (shift <= 3);
    }
  }
  // 240 foster care records then, 216 now: exactly 10% fewer, which holds;
  // 60 adoption records then and now: no change, below the minimum of 1%.
  ASSERT_EQ(rows[1][3], "records");
  EXPECT_EQ(rows[1][10], "-10.00");
  // A report's own measures come before its sections.
  auto first_adoption = std::find_if(expected.begin(), expected.end(),
                                     [](const std::string& line) { return line.rfind("FAIL  Adoption", 0) == 0; });
  expected.insert(first_adoption, "FAIL  Adoption: records change 0.00% < 1%");
  held += 2;
  expected.insert(expected.end(), warned.begin(), warned.end());
  std::vector<std::string> shown;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);)
    if (line.rfind("FAIL  ", 0) == 0 || line.rfind("WARN  ", 0) == 0) shown.push_back(line);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("Verdict: FAIL (" + std::to_string(expected.size() - warned.size()) + " failed, " +
                       std::to_string(warned.size()) + " warnings, " + std::to_string(held) + " held)\n"),
            std::string::npos)
      << r.out;
}

// The README shows the run on the sample data with examples/rules.csv, and
// the manual three more: a stricter copy, a lenient file, and the next
// period compared with the sample by examples/rules.csv and its two change
// rules, each with its verdict line.
TEST(RulesSample, TheReadmeExamplesRunAsShown) {
  const std::string readme = read_file(std::string(MORVEL_SOURCE_DIR) + "/README.md") +
                             read_file(std::string(MORVEL_SOURCE_DIR) + "/docs/manual.md");
  std::vector<std::string> shown;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("    Verdict: ", 0) == 0) shown.push_back(line.substr(4));
  ASSERT_EQ(shown.size(), 4u);
  scratch_dir dir;
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  for (const char* name : {"input.txt", "input-next.txt", "elements_race", "county_names", "rules.csv"})
    write_file(dir.file(name), read_file(examples + "/" + name));
  write_file(dir.file("strict.csv"), read_file(dir.file("rules.csv")) + "Adoption,*,records,min 100,fail\n");
  write_file(dir.file("lenient.csv"), std::string(rules_header) + "*,*,invalid,5%,fail\n");
  write_file(dir.file("compared.csv"),
             read_file(dir.file("rules.csv")) + "*,*,records change,10%,warn\n*,*,shift,10pp,warn\n");
  ASSERT_EQ(run_program_args(dir.path, {"--summary", "s.json", "input.txt", "fc1.txt", "ad1.txt"}).status, 0);
  const std::pair<std::vector<std::string>, int> runs[] = {
      {{"--rules", "rules.csv", "input.txt"}, 0},
      {{"--rules", "strict.csv", "input.txt"}, 1},
      {{"--rules", "lenient.csv", "input.txt"}, 0},
      {{"--compare", "s.json", "--rules", "compared.csv", "input-next.txt"}, 0},
  };
  for (size_t i = 0; i < 4; ++i) {
    std::vector<std::string> args = runs[i].first;
    args.insert(args.end(), {"fc.txt", "ad.txt"});
    program_result r = run_program_args(dir.path, args);
    EXPECT_EQ(r.status, runs[i].second) << i;
    std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_EQ(last, shown[i] + "\n") << i;
  }
}

}  // namespace
