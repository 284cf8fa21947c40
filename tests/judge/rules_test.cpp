// The rules file: what a person may write in a spreadsheet or Notepad and
// how it is read, and every malformed file's message.
#include "judge/rules.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "model/section_model.h"

namespace {

const char header[] = "report,element,measure,limit,level\n";

// Reads a text that must be accepted. comparing stands for a run with --compare, without which
// shift and records change are refused. An ASSERT cannot be used in a function that returns a
// value, so after a failure the test goes on with whatever rules were read; callers assert the
// number of rules before they index them.
rule_set parse_ok(const std::string& text, bool comparing = false) {
  rule_set rules;
  std::string problem;
  EXPECT_EQ(parse_rules_text(text, "r.csv", comparing, &rules, &problem), 1) << problem << "\nin:\n" << text;
  return rules;
}

// Returns the message of a refused text, or the word accepted, so that a file wrongly taken shows
// up as a plain mismatch against the expected message.
std::string parse_problem(const std::string& text, bool comparing = false) {
  rule_set rules;
  std::string problem;
  if (parse_rules_text(text, "r.csv", comparing, &rules, &problem)) return "accepted";
  return problem;
}

TEST(RulesFile, ReadsEveryFormASpreadsheetOrEditorWrites) {
  struct form_case {
    std::string text;
    char report;
    std::string element;
    rule_measure measure;
    long long digits;
    int decimals;
    bool at_least;
    rule_level level;
    std::string limit_text;
  };
  const std::string bom = "\xEF\xBB\xBF";
  // A limit is kept as whole digits and a number of decimals: 2.5% is 25 with 1, .25% is 25 with
  // 2. A bare count or max is an upper bound, min a lower one. The element loses its case and
  // leading zeros, 003 to 3 and 08A to 8a, and * becomes the empty string. The limit's text drops
  // blanks and the words min and max, so 'min 1000' is kept as 1000.
  const form_case cases[] = {
      {std::string(header) + "Foster Care,07,invalid,2%,warn\n", 'F', "7", rule_measure::invalid, 2, 0, false,
       rule_level::warn, "2%"},
      // a byte order mark, CR LF, words in any case, blanks around fields
      {bom + "Report,ELEMENT,Measure,Limit,Level\r\n foster care , 7 , INVALID , 2.5 % , FAIL \r\n", 'F', "7",
       rule_measure::invalid, 25, 1, false, rule_level::fail, "2.5%"},
      // comments, blank lines and a spreadsheet's empty cells and rows
      {"# who wrote this\n\n" + std::string(header) + "\n# a comment\n,,,,\n*,*,not reported,10%,warn,,\n", '*', "",
       rule_measure::not_reported, 10, 0, false, rule_level::warn, "10%"},
      // quoted fields
      {std::string(header) + "\"Foster Care\",\"08A\",\"invalid count\",\"5\",\"warn\"\n", 'F', "8a",
       rule_measure::invalid_count, 5, 0, false, rule_level::warn, "5"},
      {std::string(header) + "Adoption,*,records,min 1000,fail", 'A', "", rule_measure::records, 1000, 0, true,
       rule_level::fail, "1000"},
      {std::string(header) + "*,*,records,MAX5000,warn\n", '*', "", rule_measure::records, 5000, 0, false,
       rule_level::warn, "5000"},
      {std::string(header) + "*,*,records,250000,warn\n", '*', "", rule_measure::records, 250000, 0, false,
       rule_level::warn, "250000"},
      {std::string(header) + "foster care,003,unnamed  counties,.25%,warn\n", 'F', "3",
       rule_measure::unnamed_counties, 25, 2, false, rule_level::warn, ".25%"},
      {std::string(header) + "*,*,invalid,0.0001%,warn\n", '*', "", rule_measure::invalid, 1, 4, false,
       rule_level::warn, "0.0001%"},
      {std::string(header) + "*,*,invalid,100%,fail\n", '*', "", rule_measure::invalid, 100, 0, false,
       rule_level::fail, "100%"},
  };
  for (const form_case& c : cases) {
    rule_set rules = parse_ok(c.text);
    ASSERT_EQ(rules.rules.size(), 1u) << c.text;
    const rule& r = rules.rules[0];
    EXPECT_EQ(r.report, c.report) << c.text;
    EXPECT_EQ(r.element, c.element) << c.text;
    EXPECT_EQ(r.measure, c.measure) << c.text;
    EXPECT_EQ(r.limit.digits, c.digits) << c.text;
    EXPECT_EQ(r.limit.decimals, c.decimals) << c.text;
    EXPECT_EQ(r.limit.at_least, c.at_least) << c.text;
    EXPECT_EQ(r.level, c.level) << c.text;
    EXPECT_EQ(r.limit.text, c.limit_text) << c.text;
  }
}

TEST(RulesFile, LinesAreCountedAcrossCommentsBlankLinesAndQuotedLineEnds) {
  rule_set rules = parse_ok("# one\r\n\r\n" + std::string(header) + "*,*,invalid,2%,warn\n\n#\n" +
                   "\"Foster Care\",*,\"invalid\",3%,fail\n*,07,invalid,5%,fail\n");
  ASSERT_EQ(rules.rules.size(), 3u);
  EXPECT_EQ(rules.rules[0].line, 4);
  EXPECT_EQ(rules.rules[1].line, 7);
  EXPECT_EQ(rules.rules[2].line, 8);
  // A field holding a line end is told at the line its row starts on, the
  // line end shown as \x0a; the rows after it count that line.
  EXPECT_EQ(parse_problem(std::string(header) + "*,*,invalid,\"2\n%\",warn\n"),
            "r.csv:2:limit: '2\\x0a%' is not a limit for invalid: write a share such as 2%");
  EXPECT_EQ(parse_problem(std::string(header) + "*,*,invalid,2%,\"warn\n\"\n"),
            "r.csv:2:level: 'warn\\x0a' is not a level: warn or fail");
  EXPECT_EQ(parse_problem(std::string(header) + "*,*,invalid,2%,\"warn\n\"x\n"),
            "r.csv:3:level: text after the closing quote");
}

TEST(RulesFile, EveryMalformedFileSaysWhereAndWhat) {
  struct problem_case {
    std::string rows;  // after the header row, which is line 1
    std::string problem;
  };
  // A field is named by its column, and one beyond the fifth by its number, so a decimal comma as
  // in 2,5% ends up as field 6. Two rules clash when report, element, measure and level are the
  // same after reading: 07 and 7 are one element, and a different limit does not make them
  // different rules.
  const problem_case cases[] = {
      {"Foster,07,invalid,2%,warn\n", "r.csv:2:report: 'Foster' is not a report: Foster Care, Adoption or *"},
      {"*,7x,invalid,2%,warn\n", "r.csv:2:element: '7x' is not an element label such as 07, 08a or 3, nor *"},
      {"*,99,invalid,2%,warn\n", "r.csv:2:element: no report has element 99"},
      {"*,1,invalid,2%,warn\n", "r.csv:2:element: no report has element 1"},
      {"Adoption,66,invalid,2%,warn\n", "r.csv:2:element: the Adoption report has no element 66"},
      {"Adoption,3,invalid,2%,warn\n", "r.csv:2:element: the Adoption report has no element 3"},
      {"*,*,valid,2%,warn\n",
       "r.csv:2:measure: 'valid' is not a measure: invalid, not reported, invalid count, records, unnamed counties, "
       "shift, records change or invalid rise"},
      {"*,07,records,min 10,fail\n", "r.csv:2:element: records is the report's own figure: its element must be *"},
      {"*,07,unnamed counties,1%,warn\n",
       "r.csv:2:measure: unnamed counties does not apply to element 07: only Foster Care element 3 holds county codes"},
      {"Adoption,*,unnamed counties,1%,warn\n",
       "r.csv:2:measure: unnamed counties applies to no section of the Adoption report: only Foster Care element 3 "
       "holds county codes"},
      {"Foster Care,08,invalid,1%,warn\n",
       "r.csv:2:measure: invalid does not apply to element 08: a race summary has no invalid values"},
      {"*,*,invalid,2,warn\n", "r.csv:2:limit: '2' is not a limit for invalid: write a share such as 2%"},
      {"*,*,invalid,2pp,warn\n", "r.csv:2:limit: '2pp' is not a limit for invalid: write a share such as 2%"},
      {"*,*,invalid,min 2%,warn\n", "r.csv:2:limit: 'min 2%' is not a limit for invalid: write a share such as 2%"},
      {"*,*,invalid,2,5%,warn\n", "r.csv:2:6: more than five fields: a rule is report,element,measure,limit,level"},
      {"*,*,invalid,abc,warn\n", "r.csv:2:limit: 'abc' is not a limit for invalid: write a share such as 2%"},
      {"*,*,invalid,.%,warn\n", "r.csv:2:limit: '.%' is not a limit for invalid: write a share such as 2%"},
      {"*,*,invalid,-1%,warn\n", "r.csv:2:limit: '-1%' is not a limit for invalid: write a share such as 2%"},
      {"*,*,invalid,100.01%,warn\n", "r.csv:2:limit: '100.01%' is more than 100%"},
      {"*,*,invalid,1.23456%,warn\n", "r.csv:2:limit: '1.23456%' has more than four decimals"},
      {"*,*,invalid count,2.5,warn\n",
       "r.csv:2:limit: '2.5' is not a limit for invalid count: write a count such as 5"},
      {"*,*,invalid count,5%,warn\n", "r.csv:2:limit: '5%' is not a limit for invalid count: write a count such as 5"},
      {"*,*,records,min 10%,warn\n",
       "r.csv:2:limit: 'min 10%' is not a limit for records: write a count such as 5000, min 1000 or max 5000"},
      {"*,*,records,1234567890123,warn\n", "r.csv:2:limit: '1234567890123' is too large"},
      {"*,*,invalid,2%,error\n", "r.csv:2:level: 'error' is not a level: warn or fail"},
      {"*,*,invalid,2%\n", "r.csv:2:level: missing: a rule is report,element,measure,limit,level"},
      {"*,*,invalid,,warn\n", "r.csv:2:limit: empty"},
      {"*,*,invalid,2%,warn,x\n", "r.csv:2:6: more than five fields: a rule is report,element,measure,limit,level"},
      {"\"*,*,invalid,2%,warn\n", "r.csv:2:report: a quoted field has no closing quote"},
      {"*,\"07\"x,invalid,2%,warn\n", "r.csv:2:element: text after the closing quote"},
      {"*,*,invalid,2%,warn\n\n*,*,INVALID,3 %,Warn\n",
       "r.csv:4:report: the same report, element, measure and level as the rule on line 2"},
      {"*,07,invalid,2%,warn\n*,7,invalid,3%,warn\n",
       "r.csv:3:report: the same report, element, measure and level as the rule on line 2"},
      {"*,*,shift,3pp,warn\n", "r.csv:2:measure: shift needs --compare"},
      {"*,*,records change,10%,warn\n", "r.csv:2:measure: records change needs --compare"},
  };
  for (const problem_case& c : cases) EXPECT_EQ(parse_problem(header + c.rows), c.problem) << c.rows;
  // The header row: missing, misspelt, or not first.
  EXPECT_EQ(parse_problem(""), "r.csv:1:report: no header row report,element,measure,limit,level");
  EXPECT_EQ(parse_problem("# only a comment\n\n"), "r.csv:1:report: no header row report,element,measure,limit,level");
  EXPECT_EQ(parse_problem("\n*,*,invalid,2%,warn\n"),
            "r.csv:2:report: the first row must be the header report,element,measure,limit,level");
  EXPECT_EQ(parse_problem("report,element,measure,limit\n"),
            "r.csv:1:report: the first row must be the header report,element,measure,limit,level");
}

TEST(RulesFile, ControlCharactersOfAFieldOrTheNameAreShownEscapedInTheMessage) {
  struct escaped_case {
    std::string file_name;
    std::string text;
    std::string problem;
  };
  const std::string rows = std::string(header);
  // A hex escape in a literal takes in all the hex digits that follow it. The carriage return
  // before 07 is therefore written \r, since \x0d07 would be read as one character; the other
  // escapes are followed by a character that is no hex digit. The expected texts double the
  // backslash, as the message holds the four characters \x1b and not the byte.
  const escaped_case cases[] = {
      {"r.csv", rows + "Foster\x1b[2K,07,invalid,2%,warn\n",
       "r.csv:2:report: 'Foster\\x1b[2K' is not a report: Foster Care, Adoption or *"},
      // a lone carriage return is no line end
      {"r.csv", rows + "*,\r07,invalid,2%,warn\n",
       "r.csv:2:element: '\\x0d07' is not an element label such as 07, 08a or 3, nor *"},
      {"r.csv", rows + "*,*,inva\x7flid,2%,warn\n",
       "r.csv:2:measure: 'inva\\x7flid' is not a measure: invalid, not reported, invalid count, records, unnamed "
       "counties, shift, records change or invalid rise"},
      {"r.csv", rows + "*,*,invalid,2\x1b]0;x\x07%,warn\n",
       "r.csv:2:limit: '2\\x1b]0;x\\x07%' is not a limit for invalid: write a share such as 2%"},
      // a quoted field's line end, and a tab, which is kept
      {"r.csv", rows + "*,*,invalid,2%,\"wa\nrn\tx\"\n",
       "r.csv:2:level: 'wa\\x0arn\tx' is not a level: warn or fail"},
      {"r\x1b[2J.csv", rows + "Foster,07,invalid,2%,warn\n",
       "r\\x1b[2J.csv:2:report: 'Foster' is not a report: Foster Care, Adoption or *"},
      {"r\x1b[2J.csv", rows + "\"*,*,invalid,2%,warn\n", "r\\x1b[2J.csv:2:report: a quoted field has no closing quote"},
      {"r\x1b[2J.csv", "", "r\\x1b[2J.csv:1:report: no header row report,element,measure,limit,level"},
  };
  for (const escaped_case& c : cases) {
    rule_set rules;
    std::string problem;
    EXPECT_EQ(parse_rules_text(c.text, c.file_name, false, &rules, &problem), 0) << c.problem;
    // file_name must be filled even though each of these texts is refused, the empty one included;
    // only the message has the escaped form.
    EXPECT_EQ(problem, c.problem);
    // The rules keep the name as given, for the summary and the page.
    EXPECT_EQ(rules.file_name, c.file_name);
  }
}

TEST(RulesFile, ComparisonMeasuresAreReadWhenComparing) {
  // Passing true admits shift and records change. 2.5pp is kept as 25 with one decimal. A records
  // change can be bounded from either side, by max or by min.
  rule_set rules = parse_ok(std::string(header) + "*,*,shift,2.5pp,warn\n*,*,records change,max 10%,warn\n"
                                                  "Adoption,*,records change,min 1%,fail\n",
                            true);
  ASSERT_EQ(rules.rules.size(), 3u);
  EXPECT_EQ(rules.rules[0].measure, rule_measure::shift);
  EXPECT_EQ(rules.rules[0].limit.digits, 25);
  EXPECT_FALSE(rules.rules[1].limit.at_least);
  EXPECT_TRUE(rules.rules[2].limit.at_least);
  EXPECT_EQ(parse_problem(std::string(header) + "*,*,shift,3%,warn\n", true),
            "r.csv:2:limit: '3%' is not a limit for shift: write percentage points such as 3pp");
  EXPECT_EQ(parse_problem(std::string(header) + "*,*,shift,101pp,warn\n", true),
            "r.csv:2:limit: '101pp' is more than 100pp");
  EXPECT_EQ(parse_problem(std::string(header) + "Foster Care,08,shift,1pp,warn\n", true),
            "r.csv:2:measure: shift does not apply to element 08: a race summary has no shift");
  EXPECT_EQ(parse_problem(std::string(header) + "*,07,records change,1%,warn\n", true),
            "r.csv:2:element: records change is the report's own figure: its element must be *");
}

TEST(RulesFile, EveryHeadingLabelIsAnElementARuleCanName) {
  // Each section label of both catalogues, as the headings show it and
  // without its leading zero, names that section's element.
  for (char report : {'F', 'A'}) {
    // The labels come from the catalogue, so a section added to it is tried here without a change
    // to the test. Each rule names its report, because a label such as 07 can be a different kind
    // of section in each.
    for (const catalogue_entry& entry : find_catalogue(report)) {
      if (entry.section == section_kind::none) continue;
      std::string label = section_label(entry);
      // A race summary has no invalid values and the reader refuses that measure for it, so its
      // rule uses not reported instead.
      std::string measure = entry.section == section_kind::race_summary ? "not reported" : "invalid";
      std::string name = report == 'F' ? "Foster Care" : "Adoption";
      // The label as it stands, and without one leading zero. A label that does not start with a
      // zero, such as 3, gives the same text twice, which does no harm.
      for (const std::string& written : {label, label.substr(label[0] == '0' ? 1 : 0)}) {
        rule_set rules = parse_ok(std::string(header) + name + "," + written + "," + measure + ",1%,warn\n");
        ASSERT_EQ(rules.rules.size(), 1u);
        EXPECT_EQ(rules.rules[0].element, match_label(label)) << name << " " << written;
      }
    }
  }
  EXPECT_EQ(match_label("07"), "7");
  EXPECT_EQ(match_label("08A"), "8a");
  EXPECT_EQ(match_label("3"), "3");
  // A zero on its own is kept, so the result is not the empty string that stands for *.
  EXPECT_EQ(match_label("0"), "0");
}

TEST(RulesFile, AnyTextIsReadOrToldWhereItGoesWrong) {
  // Mutations of a good file: bytes changed, dropped and doubled; each is
  // either read or gets one message of the form FILE:LINE:FIELD: PROBLEM.
  const std::string good = "\xEF\xBB\xBF# c\r\n" + std::string(header) +
                           "\"Foster Care\",07,invalid,2.5%,warn\r\n*,*,records,min 10,fail\n\n"
                           "Adoption,07a,not reported,10%,fail\n";
  const std::string alphabet = ",\"\n\r #%.*0123456789amnpx\t";
  const std::regex told("r\\.csv:[0-9]+:(report|element|measure|limit|level|[0-9]+): .+", std::regex::extended);
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 random(7);
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = good;
    // One to three edits. The text cannot become empty, which would make the modulo below divide
    // by zero: each edit removes at most one byte, and the good file is far longer than three.
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          text.erase(at, 1);
          break;
        default:
          text.insert(at, 1, text[at]);
          break;
      }
    }
    rule_set rules;
    std::string problem;
    if (parse_rules_text(text, "r.csv", false, &rules, &problem)) {
      ++accepted;
      // The good file holds three rules. An edit can lose one, for instance by turning its row
      // into a comment, but a fourth would take a whole new row of five fields, more than three
      // edits can add.
      EXPECT_LE(rules.rules.size(), 3u);
    } else {
      EXPECT_TRUE(std::regex_match(problem, told)) << problem;
    }
  }
  // Guards the loop against passing for nothing: a reader that refused all the texts with a
  // well-formed message would satisfy the checks above.
  EXPECT_GT(accepted, 0);
}

}  // namespace
