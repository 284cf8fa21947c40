// The comparison with an earlier run's summary (--compare, --changes) of the
// built program: hand-made pairs of periods with their exact figures; the
// sample's two periods against a model worked out from the two runs'
// frequency tables; a run compared with itself; every refusal of a bad
// earlier summary and of a name that leads to it; the usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/run_support.h"

namespace {

using json = nlohmann::json;
using csv_rows = std::vector<std::vector<std::string>>;

// Eleven columns, and the tests below address them by position: 0 report, 1 element, 2 title, 3
// row kind, 4 value, 6 and 7 the counts, 8 and 9 the shares, 10 the change. Moving a column here
// means moving every such index too.
const std::vector<std::string> changes_header = {"report",    "element",   "title",      "row",
                                                 "value",     "label",     "count_then", "count_now",
                                                 "share_then", "share_now", "change"};

// A foster care record of state 22 for `period`, with texts at columns.
std::string fc_record(const std::string& period, const std::vector<std::pair<int, std::string>>& fields) {
  // Columns count from 1. The state code takes columns 1-2 and the six digits of the period 3-8;
  // the other fields are put in after that, in the order given.
  std::string r = blank_record('F');
  put_at(r, 1, "22" + period);
  for (const auto& [column, text] : fields) put_at(r, column, text);
  return r;
}

// The "1" at column 21 is what the Adoption cases count as value 1 of element 04, so a run with
// two of these records must show 2 and 100.00 there.
std::string ad_record(const std::string& period) {
  std::string r = blank_record('A');
  put_at(r, 1, "22" + period);
  put_at(r, 21, "1");
  return r;
}

// A file of the foster care records and `adoption` adoption records.
std::string make_input(const std::vector<std::string>& fc, int adoption, const std::string& period) {
  // One filler line follows each section's marker and must not be counted: four foster care
  // records give a records row of 4, not 5.
  std::string text = "@FC\ndropped\n";
  for (const std::string& r : fc) text += r + "\n";
  // With no adoption records the $AD marker is left out as well, so the run has no adoption report
  // at all rather than one of 0 records. The cases of a report gone and of a new report rest on
  // this.
  if (adoption > 0) {
    text += "$AD\ndropped\n";
    for (int i = 0; i < adoption; ++i) text += ad_record(period) + "\n";
  }
  return text + "#END\n";
}

// Foster care records holding `codes` in element 07 (column 42), " " blank.
std::vector<std::string> sex_codes(const std::string& period, const std::vector<std::string>& codes) {
  // One record for each code, so the size of the list is the total behind the shares: {"1", "1",
  // "2", "2"} gives 2 of 4, or 50.00, to each code. A " " counts as not reported.
  std::vector<std::string> records;
  for (const std::string& c : codes) records.push_back(fc_record(period, {{42, c}}));
  return records;
}

// Foster care records holding `numbers` in element 19 (columns 66-67).
std::vector<std::string> values(const std::string& period, const std::vector<std::string>& numbers) {
  // Each number must be given as the two characters it has in the record, since "5 " and " 5" are
  // expected as separate values.
  std::vector<std::string> records;
  for (const std::string& v : numbers) records.push_back(fc_record(period, {{66, v}}));
  return records;
}

// One record for each code, with the county's five characters from column 9. The change table
// shows them as the values of element 3.
std::vector<std::string> counties(const std::string& period, const std::vector<std::string>& codes) {
  std::vector<std::string> records;
  for (const std::string& c : codes) records.push_back(fc_record(period, {{9, c}}));
  return records;
}

// The first period's run with --summary, then the second's compared with it.
struct compared_pair {
  // The changes, summary and page are filled only when both runs end with status 0. After a
  // failure they keep their empty defaults, so a caller must check first.status and then
  // second.status before it reads them.
  program_result first, second;
  csv_rows changes;
  json summary;
  std::string page;
};

// Both runs share one scratch directory because the second reads the then.json that the first
// wrote. Each run has its own report names, so neither replaces the other's reports.
compared_pair run_pair(const scratch_dir& dir, const std::string& then_input, const std::string& now_input) {
  compared_pair p;
  write_file(dir.file("then.txt"), then_input);
  write_file(dir.file("now.txt"), now_input);
  p.first = run_program_args(dir.path, {"--summary", "then.json", "then.txt", "fc1.txt", "ad1.txt"});
  // The first run has left no summary to compare with, so the second is not started. The caller
  // sees the reason in p.first.
  if (p.first.status != 0) return p;
  p.second = run_program_args(dir.path, {"--compare", "then.json", "--changes", "changes.csv", "--summary",
                                         "now.json", "--overview", "page.html", "now.txt", "fc2.txt", "ad2.txt"});
  if (p.second.status != 0) return p;
  p.changes = parse_csv(read_file(dir.file("changes.csv")));
  p.summary = json::parse(read_file(dir.file("now.json")));
  p.page = read_file(dir.file("page.html"));
  return p;
}

// The change table's row of a report, element, row kind and value; empty
// when there is none (or more than one).
std::vector<std::string> find_row(const csv_rows& rows, const std::string& report, const std::string& element,
                                  const std::string& kind, const std::string& value = "") {
  // The title is not part of the match, and a row without exactly 11 cells is passed over. Leaving
  // out the value finds the rows that have none, such as records, valid, not reported, invalid and
  // shift.
  std::vector<std::string> found;
  int matches = 0;
  for (const std::vector<std::string>& r : rows)
    if (r.size() == 11 && r[0] == report && r[1] == element && r[3] == kind && r[4] == value) {
      found = r;
      ++matches;
    }
  // A row found twice gives the same empty result as a row not found, so a caller's check for size
  // 11 catches both.
  return matches == 1 ? found : std::vector<std::string>{};
}

// What one row must hold: count then and now, share then and now, change.
struct expected_row {
  // Every text is compared exactly. An empty one demands an empty cell, which is not the same as
  // "0" or "0.00": an empty count means that the run has no such row, a 0 that it has the row with
  // nothing counted.
  std::string report, element, kind, value;
  std::string count_then, count_now, share_then, share_now, change;
};

// An empty page_text leaves the page unchecked. The moved set holds element labels of the Foster
// Care report alone; Adoption's shift rows are not held to it.
struct pair_case {
  const char* what;
  std::string then_input, now_input;
  std::vector<expected_row> rows;
  // The sections whose shift may be other than 0.00 (each's is among the
  // rows above); every other section of both runs has 0.00 or none.
  std::set<std::string> moved;
  std::string page_text = {};  // what the overview page must say
};

// These must be spelled as in the report column of the change table and the tables, since rows are
// looked up by exact text.
const char fc[] = "Foster Care";
const char ad[] = "Adoption";

std::vector<pair_case> pair_cases() {
  // The two periods differ only so that each run has its own; the page text of a report gone
  // expects the earlier one, 202409.
  const std::string t = "202409", n = "202503";
  std::vector<std::string> thirty_two(32, "1");
  std::vector<std::string> one_changed = thirty_two;
  one_changed.back() = "2";
  // Each resize only appends, so the list ends with 10 ones, 5 twos and 81 blanks. Out of 96 that
  // is 10.42, 5.21 and exactly 84.375 percent.
  std::vector<std::string> one_blank_in_96(10, "1");
  one_blank_in_96.resize(15, "2");
  one_blank_in_96.resize(96, " ");
  // A shift is half the sum of the absolute changes of the value, invalid and not reported rows.
  // In the section gone blank, 50 + 50 + 100 = 200 gives 100.00. Codes of element 07 that no
  // record holds still have a row with 0, while numbers of element 19 and counties have a row only
  // where they occur, so their other side is empty. The change of a records row is a percentage of
  // the earlier count: 4 to 2 is -50.00, 1 to 96 is 9500.00.
  return {
      {"a new code",
       make_input(sex_codes(t, {"1", "1", "1", "1"}), 0, t),
       make_input(sex_codes(n, {"1", "1", "2", "2"}), 0, n),
       {{fc, "07", "value", "1", "4", "2", "100.00", "50.00", "-50.00"},
        {fc, "07", "value", "2", "0", "2", "0.00", "50.00", "50.00"},
        {fc, "07", "valid", "", "4", "4", "100.00", "100.00", "0.00"},
        {fc, "07", "shift", "", "", "", "", "", "50.00"},
        {fc, "", "records", "", "4", "4", "", "", "0.00"}},
       {"07"}},
      {"a vanished code",
       make_input(sex_codes(t, {"1", "1", "2", "2"}), 0, t),
       make_input(sex_codes(n, {"1", "1", "1", "1"}), 0, n),
       {{fc, "07", "value", "1", "2", "4", "50.00", "100.00", "50.00"},
        {fc, "07", "value", "2", "2", "0", "50.00", "0.00", "-50.00"},
        {fc, "07", "shift", "", "", "", "", "", "50.00"}},
       {"07"}},
      {"a new and a vanished value",
       make_input(values(t, {"01", "01", "03", "03"}), 0, t),
       make_input(values(n, {"01", "01", "01", "02"}), 0, n),
       {{fc, "19", "value", "01", "2", "3", "50.00", "75.00", "25.00"},
        {fc, "19", "value", "02", "", "1", "", "25.00", "25.00"},
        {fc, "19", "value", "03", "2", "", "50.00", "", "-50.00"},
        {fc, "19", "shift", "", "", "", "", "", "50.00"}},
       {"19"}},
      {"a section gone blank",
       make_input(sex_codes(t, {"1", "2", "1", "2"}), 0, t),
       make_input(sex_codes(n, {" ", " ", " ", " "}), 0, n),
       {{fc, "07", "valid", "", "4", "0", "100.00", "0.00", "-100.00"},
        {fc, "07", "not reported", "", "0", "4", "0.00", "100.00", "100.00"},
        {fc, "07", "invalid", "", "0", "0", "0.00", "0.00", "0.00"},
        {fc, "07", "value", "1", "2", "0", "50.00", "0.00", "-50.00"},
        {fc, "07", "value", "2", "2", "0", "50.00", "0.00", "-50.00"},
        {fc, "07", "shift", "", "", "", "", "", "100.00"}},
       {"07"}},
      {"a record count halved, the shares kept",
       make_input(sex_codes(t, {"1", "1", "2", "2"}), 0, t),
       make_input(sex_codes(n, {"1", "2"}), 0, n),
       {{fc, "", "records", "", "4", "2", "", "", "-50.00"},
        {fc, "07", "value", "1", "2", "1", "50.00", "50.00", "0.00"},
        {fc, "07", "shift", "", "", "", "", "", "0.00"}},
       {}},
      {"a new and a vanished county",
       make_input(counties(t, {"22001", "22001", "22003", "22003"}), 0, t),
       make_input(counties(n, {"22001", "22001", "22005", "22005"}), 0, n),
       {{fc, "3", "value", "22001", "2", "2", "50.00", "50.00", "0.00"},
        {fc, "3", "value", "22005", "", "2", "", "50.00", "50.00"},
        {fc, "3", "value", "22003", "2", "", "50.00", "", "-50.00"},
        {fc, "3", "shift", "", "", "", "", "", "50.00"}},
       {"3"}},
      {"an invalid code where a valid one was",
       make_input(sex_codes(t, {"1", "1", "1", "1", "1"}), 0, t),
       make_input(sex_codes(n, {"1", "1", "1", "1", "9"}), 0, n),
       {{fc, "07", "invalid", "", "0", "1", "0.00", "20.00", "20.00"},
        {fc, "07", "valid", "", "5", "4", "100.00", "80.00", "-20.00"},
        {fc, "07", "shift", "", "", "", "", "", "20.00"}},
       {"07"}},
      {"shares of a third",
       make_input(sex_codes(t, {"1", "1", "1"}), 0, t),
       make_input(sex_codes(n, {"1", "1", "2"}), 0, n),
       {{fc, "07", "value", "1", "3", "2", "100.00", "66.67", "-33.33"},
        {fc, "07", "value", "2", "0", "1", "0.00", "33.33", "33.33"},
        {fc, "07", "shift", "", "", "", "", "", "33.33"}},
       {"07"}},
      // 1 of 32 is 3.125%: an exact half, which goes away from zero.
      {"exact halves rounded away from zero",
       make_input(sex_codes(t, thirty_two), 0, t),
       make_input(sex_codes(n, one_changed), 0, n),
       {{fc, "07", "value", "1", "32", "31", "100.00", "96.88", "-3.13"},
        {fc, "07", "value", "2", "0", "1", "0.00", "3.13", "3.13"},
        {fc, "07", "shift", "", "", "", "", "", "3.13"}},
       {"07"}},
      // "5 " and " 5" are two values, each matched with itself.
      {"a number written two ways, compared with itself",
       make_input(values(t, {"5 ", " 5", " 5", " 5"}), 0, t),
       make_input(values(n, {"5 ", " 5", " 5", " 5"}), 0, n),
       {{fc, "19", "value", "5 ", "1", "1", "25.00", "25.00", "0.00"},
        {fc, "19", "value", " 5", "3", "3", "75.00", "75.00", "0.00"},
        {fc, "19", "shift", "", "", "", "", "", "0.00"}},
       {}},
      // 15.625 points exactly, which shares summed in doubles put below the
      // half; 84.375% and a change of -15.625 points too.
      {"a shift on an exact half",
       make_input(sex_codes(t, {" "}), 0, t),
       make_input(sex_codes(n, one_blank_in_96), 0, n),
       {{fc, "07", "value", "1", "0", "10", "0.00", "10.42", "10.42"},
        {fc, "07", "value", "2", "0", "5", "0.00", "5.21", "5.21"},
        {fc, "07", "not reported", "", "1", "81", "100.00", "84.38", "-15.63"},
        {fc, "07", "shift", "", "", "", "", "", "15.63"},
        {fc, "", "records", "", "1", "96", "", "", "9500.00"}},
       {"07"}},
      {"a race summary gone",
       make_input({fc_record(t, {{43, "110000"}}), fc_record(t, {{43, "100000"}})}, 0, t),
       make_input({fc_record(n, {{43, "100000"}}), fc_record(n, {{43, "100000"}})}, 0, n),
       {{fc, "08", "not reported", "", "0", "", "0.00", "", ""},
        {fc, "08", "shift", "", "", "", "", "", ""},
        {fc, "08b", "value", "1", "1", "0", "50.00", "0.00", "-50.00"}},
       {"08b"},
       "Sections of the previous summary that this run does not have: 08."},
      {"a report gone",
       make_input(sex_codes(t, {"1"}), 2, t),
       make_input(sex_codes(n, {"1"}), 0, n),
       {{ad, "", "records", "", "2", "", "", "", ""},
        {ad, "04", "valid", "", "2", "", "100.00", "", ""},
        {ad, "04", "value", "1", "2", "", "100.00", "", ""},
        {ad, "04", "shift", "", "", "", "", "", ""}},
       {},
       "The previous summary holds an adoption report of 2 records (report period 202409)."},
      {"a new report",
       make_input(sex_codes(t, {"1"}), 0, t),
       make_input(sex_codes(n, {"1"}), 3, n),
       {{ad, "", "records", "", "", "3", "", "", ""},
        {ad, "04", "value", "1", "", "3", "", "100.00", ""},
        {ad, "04", "not reported", "", "", "0", "", "0.00", ""}},
       {},
       "The previous summary holds no adoption report."},
  };
}

// Each case makes its two runs in a scratch directory of its own. The listed rows are checked
// first, then the page, then that no unlisted Foster Care section moved, and last that the JSON
// summary gives the same shifts as the change table. A failed ASSERT ends the whole test, so later
// cases are not tried.
TEST(Compare, HandMadePairsGiveTheirExactFigures) {
  for (const pair_case& c : pair_cases()) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_reference_files(dir.path);
    compared_pair p = run_pair(dir, c.then_input, c.now_input);
    ASSERT_EQ(p.first.status, 0) << p.first.err;
    ASSERT_EQ(p.second.status, 0) << p.second.err;
    ASSERT_FALSE(p.changes.empty());
    EXPECT_EQ(p.changes[0], changes_header);
    for (const expected_row& e : c.rows) {
      SCOPED_TRACE(e.report + " " + e.element + " " + e.kind + " " + e.value);
      std::vector<std::string> r = find_row(p.changes, e.report, e.element, e.kind, e.value);
      // This must come before the cells are read: find_row gives an empty vector for no row or for
      // two, and indexing that would be undefined.
      ASSERT_EQ(r.size(), 11u) << "no single row";
      // The five figures are compared as one vector so that a failure prints them all together.
      EXPECT_EQ((std::vector<std::string>{r[6], r[7], r[8], r[9], r[10]}),
                (std::vector<std::string>{e.count_then, e.count_now, e.share_then, e.share_now, e.change}));
    }
    if (!c.page_text.empty()) {
      EXPECT_NE(p.page.find(c.page_text), std::string::npos) << c.page_text;
    }
    // Every other section stands still; in the new summary too.
    for (size_t i = 1; i < p.changes.size(); ++i) {
      const std::vector<std::string>& r = p.changes[i];
      ASSERT_EQ(r.size(), 11u);
      // An empty shift is accepted beside 0.00 because race summaries, and sections that only one
      // of the runs has, carry no shift.
      if (r[3] == "shift" && r[0] == fc && !c.moved.count(r[1])) {
        EXPECT_TRUE(r[10] == "0.00" || r[10].empty()) << r[1] << " shifted " << r[10];
      }
    }
    for (const json& report : p.summary["reports"])
      for (const json& s : report["sections"]) {
        // The section's label in the summary is the element of the change table, so the two
        // outputs can be matched by it.
        const std::vector<std::string> shift =
            find_row(p.changes, report["report"].get<std::string>(), s["label"].get<std::string>(), "shift");
        // Race summaries come first because their shift must be null. For the others a figure is
        // demanded only where the change table has one, so a section without an earlier
        // counterpart is left unchecked here.
        if (s["kind"] == "race summary") {
          EXPECT_TRUE(s["shift"].is_null());
        } else if (!shift.empty() && !shift[10].empty()) {
          ASSERT_TRUE(s["shift"].is_number()) << s["label"];
          // The tolerance is far below a hundredth, so the summary must hold the shift already
          // rounded to two decimals: 15.63 passes where the exact 15.625 would fail.
          EXPECT_NEAR(s["shift"].get<double>(), std::stod(shift[10]), 1e-9) << s["label"];
        }
      }
  }
}

// The frequency tables of a run: (report, element, title, row kind, value)
// to count, and each section's total.
struct table_counts {
  // The keys of rows are report, element, row kind and value, without the title. The keys of the
  // three section maps are report, element and title, and records is keyed by report alone.
  std::map<std::tuple<std::string, std::string, std::string, std::string>, long long> rows;
  std::map<std::tuple<std::string, std::string, std::string>, long long> totals, invalid, not_reported;
  std::map<std::string, long long> records;
};

// The frequency tables also have their row kind in column 3 and the value in column 4; the count
// is in column 6. Row 0 is the header and is skipped.
table_counts read_table_counts(const std::string& path) {
  table_counts t;
  csv_rows rows = parse_csv(read_file(path));
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    std::tuple<std::string, std::string, std::string> section{r[0], r[1], r[2]};
    if (r[3] == "value" || r[3] == "band" || r[3] == "summary") t.rows[{r[0], r[1], r[3], r[4]}] = std::stoll(r[6]);
    if (r[3] == "total") {
      t.totals[section] = std::stoll(r[6]);
      // The first total row of a report stands for its number of records, since each section
      // counts every record of its report. Later totals do not replace it.
      if (!t.records.count(r[0])) t.records[r[0]] = std::stoll(r[6]);
    }
    // Added up rather than assigned, because the change table has one invalid row for a section
    // however many the tables list. A section without such a row reads as 0 through operator[].
    if (r[3] == "invalid") t.invalid[section] += std::stoll(r[6]);
    if (r[3] == "not reported") t.not_reported[section] += std::stoll(r[6]);
  }
  return t;
}

// Multiplying by 100.0 first makes the division one of doubles; a section without records gives 0
// instead of dividing by zero.
double share(long long count, long long total) { return total > 0 ? 100.0 * count / total : 0.0; }

// A printed share against the exact one: off by at most the rounding.
void expect_share(const std::string& printed, double exact, const std::string& where) {
  // An empty text would make std::stod throw. The ASSERT returns from this helper only, so the
  // calling test goes on with its next check.
  ASSERT_FALSE(printed.empty()) << where;
  // Rounding to two decimals moves a share by at most 0.005: 66.67 for 66.6667 is off by 0.0033,
  // and 3.13 for 3.125 by the full 0.005. The extra 1e-9 lets such an exact half pass despite the
  // error of doubles.
  EXPECT_NEAR(std::stod(printed), exact, 0.005 + 1e-9) << where;
}

// The tables of both runs serve as the model: counts are taken from them, shares, changes and
// shifts are worked out anew here, and each row of the change table is held against the result.
TEST(Compare, TheSamplesTwoPeriodsAgreeWithTheirTables) {
  scratch_dir dir;
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  for (const char* f : {"input.txt", "input-next.txt", "elements_race", "county_names"})
    write_file(dir.file(f), read_file(examples + "/" + f));
  program_result r = run_program_args(dir.path, {"--summary", "s1.json", "--tables", "t1.csv", "input.txt", "fc1.txt", "ad1.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_program_args(dir.path, {"--compare", "s1.json", "--changes", "ch.csv", "--tables", "t2.csv",
                                  "input-next.txt", "fc2.txt", "ad2.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  table_counts then = read_table_counts(dir.file("t1.csv"));
  table_counts now = read_table_counts(dir.file("t2.csv"));
  csv_rows changes = parse_csv(read_file(dir.file("ch.csv")));
  ASSERT_EQ(changes[0], changes_header);

  // Every value row of either run once, and nothing else.
  std::set<std::tuple<std::string, std::string, std::string, std::string>> expected_rows, seen_rows;
  // The union of both runs' keys, so a value that only one period has is expected as a row too. At
  // the end it must equal the set of rows seen.
  for (const auto& [key, count] : then.rows) expected_rows.insert(key);
  for (const auto& [key, count] : now.rows) expected_rows.insert(key);
  // Filled row by row and read when the section's shift row comes, so this check needs the shift
  // row to stand after the other rows of its section. Read earlier, the sum would still be short.
  std::map<std::pair<std::string, std::string>, double> shift_sums;
  for (size_t i = 1; i < changes.size(); ++i) {
    const std::vector<std::string>& c = changes[i];
    ASSERT_EQ(c.size(), 11u);
    const std::string where = c[0] + " " + c[1] + " " + c[3] + " " + c[4];
    std::tuple<std::string, std::string, std::string> section{c[0], c[1], c[2]};
    if (c[3] == "records") {
      EXPECT_EQ(std::stoll(c[6]), then.records[c[0]]) << where;
      EXPECT_EQ(std::stoll(c[7]), now.records[c[0]]) << where;
      // For a count the change is relative to the earlier count, not a difference in points. The
      // sample's -10.00 means a tenth fewer records.
      expect_share(c[10], 100.0 * (now.records[c[0]] - then.records[c[0]]) / then.records[c[0]], where);
      continue;
    }
    long long total_then = then.totals[section], total_now = now.totals[section];
    long long count_then = 0, count_now = 0;
    if (c[3] == "shift") {
      if (c[10].empty()) continue;  // race summaries
      // Halved because a record that moves from one row to another is counted twice, once where it
      // leaves and once where it arrives. From 4 and 0 to 2 and 2 the changes are -50 and 50, and
      // the shift is 50.
      const double shift = shift_sums[{c[0], c[1]}] / 2;
      EXPECT_NEAR(std::stod(c[10]), shift, 0.005 + 1e-9) << where;
      continue;
    }
    if (c[3] == "not reported") {
      count_then = then.not_reported[section];
      count_now = now.not_reported[section];
    } else if (c[3] == "invalid") {
      count_then = then.invalid[section];
      count_now = now.invalid[section];
    } else if (c[3] == "valid") {
      // The tables are not read for a valid row; it is what remains of the total. With 5 records,
      // none blank and 1 invalid, it is 4, or 80 percent.
      count_then = total_then - then.not_reported[section] - then.invalid[section];
      count_now = total_now - now.not_reported[section] - now.invalid[section];
    } else {
      std::tuple<std::string, std::string, std::string, std::string> key{c[0], c[1], c[3], c[4]};
      // The insert gives false for a key already in the set, which is how a row printed twice is
      // found.
      EXPECT_TRUE(seen_rows.insert(key).second) << where << " twice";
      bool in_then = then.rows.count(key) > 0, in_now = now.rows.count(key) > 0;
      // A count cell must be empty exactly when that run's tables lack the row. A row that is
      // there with a count of 0 must print 0.
      EXPECT_EQ(c[6].empty(), !in_then) << where;
      EXPECT_EQ(c[7].empty(), !in_now) << where;
      count_then = in_then ? then.rows[key] : 0;
      count_now = in_now ? now.rows[key] : 0;
    }
    // The guard keeps std::stoll from an empty text, which would throw. For value rows the check
    // above has already settled whether the cell may be empty.
    if (!c[6].empty()) {
      EXPECT_EQ(std::stoll(c[6]), count_then) << where;
    }
    if (!c[7].empty()) {
      EXPECT_EQ(std::stoll(c[7]), count_now) << where;
    }
    if (!c[8].empty()) expect_share(c[8], share(count_then, total_then), where);
    if (!c[9].empty()) expect_share(c[9], share(count_now, total_now), where);
    // The change is worked out from the exact shares, with 0 for a side that lacks the row, and
    // the printed one must be within 0.005 of it. Subtracting printed shares could miss that:
    // 96.88 - 100.00 is -3.12, while the exact -3.125 prints as -3.13.
    double change = share(count_now, total_now) - share(count_then, total_then);
    expect_share(c[10], change, where);
    // The valid row is left out because its records are already in the value rows. With it, a
    // section gone blank would add up to 300 instead of 200 and give a shift of 150.
    if (c[3] != "valid") shift_sums[{c[0], c[1]}] += std::fabs(change);
  }
  EXPECT_EQ(seen_rows, expected_rows);
  // The deliberate changes of the sample's next period show.
  EXPECT_EQ(find_row(changes, fc, "3", "value", "22045")[6], "");
  // County 22003 has no count in the second period, just as 22045 in the line before has none in
  // the first.
  EXPECT_EQ(find_row(changes, fc, "3", "value", "22003")[7], "");
  EXPECT_EQ(find_row(changes, ad, "35", "not reported")[9], "100.00");
  EXPECT_EQ(find_row(changes, fc, "", "records")[10], "-10.00");
}

// The same input gives the same counts, so any figure but 0.00 would come from writing the summary
// or reading it back. The test also follows the chain one step further, with the second run's
// summary as the earlier one of a third.
TEST(Compare, ARunComparedWithItselfGivesZeroEverywhere) {
  scratch_dir dir;
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  for (const char* f : {"input.txt", "elements_race", "county_names"})
    write_file(dir.file(f), read_file(examples + "/" + f));
  program_result r = run_program_args(dir.path, {"--summary", "s1.json", "input.txt", "fc1.txt", "ad1.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_program_args(dir.path, {"--compare", "s1.json", "--changes", "ch.csv", "--summary", "s2.json",
                                  "--overview", "page.html", "input.txt", "fc2.txt", "ad2.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  csv_rows changes = parse_csv(read_file(dir.file("ch.csv")));
  // Without this lower bound, a table holding little more than its header would pass the loop
  // below. The count of shifts after the loop guards in the same way against shifts all left
  // empty.
  ASSERT_GT(changes.size(), 100u);
  int shifts = 0;
  for (size_t i = 1; i < changes.size(); ++i) {
    const std::vector<std::string>& c = changes[i];
    ASSERT_EQ(c.size(), 11u);
    SCOPED_TRACE(c[0] + " " + c[1] + " " + c[3] + " " + c[4]);
    EXPECT_EQ(c[6], c[7]);
    EXPECT_EQ(c[8], c[9]);
    if (c[3] == "shift" && !c[10].empty()) ++shifts;
    // Only a shift row may leave its change empty, as race summaries do. In every other row an
    // empty change fails too.
    if (c[3] != "shift" || !c[10].empty()) {
      EXPECT_EQ(c[10], "0.00");
    }
  }
  EXPECT_GT(shifts, 80);
  json s1 = json::parse(read_file(dir.file("s1.json")));
  json s2 = json::parse(read_file(dir.file("s2.json")));
  // The new summary names the run it was compared with by the input's name and hash and by the run
  // date, all taken from the earlier summary.
  EXPECT_EQ(s2["previous"]["input"]["sha256"], s1["input"]["sha256"]);
  EXPECT_EQ(s2["previous"]["input"]["name"], "input.txt");
  EXPECT_EQ(s2["previous"]["run_date"], s1["run_date"]);
  EXPECT_FALSE(s1.contains("previous"));
  for (const json& report : s2["reports"]) {
    EXPECT_EQ(report["previous_report_period"], report["report_period"]);
    for (const json& s : report["sections"]) {
      if (s["kind"] == "race summary")
        EXPECT_TRUE(s["shift"].is_null());
      else
        EXPECT_EQ(s["shift"], 0.0) << s["label"];
    }
  }
  // Apart from what it adds, the new summary is the first one.
  for (json& report : s2["reports"]) {
    report.erase("previous_report_period");
    // The two runs wrote their reports under different names, so the first run's names are put in
    // before comparing. Everything that is neither erased nor set here must be equal, run_date
    // included.
    report["file"] = report["report"] == "Foster Care" ? "fc1.txt" : "ad1.txt";
    for (json& s : report["sections"]) s.erase("shift");
  }
  s2.erase("previous");
  EXPECT_EQ(s2, s1);
  // The three bytes are the UTF-8 form of the typographic apostrophe. The hex escape ends before
  // the s, which is no hex digit.
  EXPECT_NE(read_file(dir.file("page.html")).find("No section\xE2\x80\x99s shares changed."), std::string::npos);
  // A summary written with --compare serves the next period as well.
  r = run_program_args(dir.path, {"--compare", "s2.json", "--changes", "ch3.csv", "input.txt", "fc3.txt", "ad3.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("ch3.csv")), read_file(dir.file("ch.csv")));
}

// What an earlier summary must not be, and the reason the run gives.
struct refusal_case {
  // An empty `previous` means that no file is written. The folder case is told apart by its
  // `what`, so that text must stay as the loop below expects it.
  const char* what;
  std::string previous;  // the file's text; empty: see `setup`
  std::string why;
};

// One good summary is made by the program itself, and each bad one is a copy with a single thing
// wrong, so the reason given can come only from that. The input has an adoption record so that
// there is a second report to alter.
TEST(Compare, EveryBadPreviousSummaryEndsTheRunBeforeAnythingIsWritten) {
  scratch_dir made;
  write_reference_files(made.path);
  write_file(made.file("in.txt"), make_input(sex_codes("202409", {"1", "2"}), 1, "202409"));
  ASSERT_EQ(run_program_args(made.path, {"--summary", "good.json", "in.txt", "a.txt", "b.txt"}).status, 0);
  const std::string good = read_file(made.file("good.json"));
  json newer = json::parse(good);
  newer["version"] = 2;
  json no_reports = json::parse(good);
  no_reports.erase("reports");
  json no_input = json::parse(good);
  no_input.erase("input");
  json bad_count = json::parse(good);
  // A text where a number belongs: the refusal must give the member's full path, with places
  // counted from 0.
  bad_count["reports"][0]["sections"][1]["total"] = "many";
  json other_state = json::parse(good);
  for (json& r : other_state["reports"]) r["state"] = "Texas";
  // Counts that cannot all be true, and reports, sections and rows twice.
  json unequal = json::parse(good);
  // The input has two foster care records, so 1 not reported beside 2 reported no longer makes the
  // total of 2.
  unequal["reports"][0]["sections"][3]["not_reported"] = 1;
  json huge = json::parse(good);
  // Adding two such counts would overflow a signed 64-bit integer, so they must be refused as
  // members before any sum. The json type keeps its keys sorted, so dump() puts not_reported ahead
  // of reported and total, and that is the member the refusal names.
  for (const char* member : {"total", "not_reported", "reported"})
    huge["reports"][0]["sections"][3][member] = 9223372036854775000LL;
  json past_limit = json::parse(good);
  // This is 2^53 + 1, the first whole number that a double cannot hold exactly.
  past_limit["reports"][0]["records"] = 9007199254740993ULL;
  json row_above = json::parse(good);
  // A single row of 3 in a section of 2 records.
  row_above["reports"][0]["sections"][3]["rows"][0]["count"] = 3;
  json rows_short = json::parse(good);
  // The opposite case: one of the two valid records is now in no row, so the rows add up to 1.
  rows_short["reports"][0]["sections"][3]["rows"][0]["count"] = 0;
  json other_total = json::parse(good);
  // Total and reported are raised together so that they agree with each other; what is refused is
  // the 3 against the report's 2 records.
  other_total["reports"][0]["sections"][3]["total"] = 3;
  other_total["reports"][0]["sections"][3]["reported"] = 3;
  json two_reports = json::parse(good);
  two_reports["reports"][1] = two_reports["reports"][0];
  json two_sections = json::parse(good);
  two_sections["reports"][0]["sections"][4] = two_sections["reports"][0]["sections"][3];
  json two_rows = json::parse(good);
  // Row 0 already has the value "1", so this makes row 1 its double while the counts still add up.
  two_rows["reports"][0]["sections"][3]["rows"][1]["value"] = "1";
  json escaping_state = json::parse(good);
  // The state holds escape and bell characters, which the refusal must print as \x1b and \x07 in
  // plain characters. dump() writes them as JSON escapes, so the file itself stays valid JSON.
  for (json& r : escaping_state["reports"]) r["state"] = "\x1b[2JTexas\x1b]0;x\x07";

  const std::vector<refusal_case> cases = {
      {"not JSON", "{\"format\": \"morvel-freq summary\",", "not JSON"},
      {"bytes that are not UTF-8", "{\"format\": \"morvel-freq summary\", \"x\": \"\xE9\"}", "not JSON"},
      {"JSON of something else", "[1, 2, 3]", "not a morvel-freq summary"},
      {"another format", "{\"format\": \"other summary\", \"version\": 1}", "not a morvel-freq summary"},
      {"no version", "{\"format\": \"morvel-freq summary\"}", "not a morvel-freq summary"},
      {"a newer version", newer.dump(), "version 2, newer than this program reads"},
      {"no reports", no_reports.dump(), "member reports missing or wrong"},
      {"no input", no_input.dump(), "member input missing or wrong"},
      {"a count that is not one", bad_count.dump(), "member reports.0.sections.1.total missing or wrong"},
      {"another state", other_state.dump(), "state Texas, not Louisiana as this input's"},
      {"counts that do not add up", unequal.dump(), "counts of reports.0.sections.3 do not add up to its total"},
      {"counts near 2^63", huge.dump(), "member reports.0.sections.3.not_reported missing or wrong"},
      {"records past 2^53", past_limit.dump(), "member reports.0.records missing or wrong"},
      {"a row above the section", row_above.dump(), "counts of reports.0.sections.3 do not add up to its total"},
      {"rows short of the valid records", rows_short.dump(), "counts of reports.0.sections.3 do not add up to its total"},
      {"a section of other records", other_total.dump(), "reports.0.sections.3.total is not its report's records"},
      {"a report twice", two_reports.dump(), "reports.1 repeats an earlier report"},
      {"a section twice", two_sections.dump(), "reports.0.sections.4 repeats an earlier section"},
      {"a row twice", two_rows.dump(), "reports.0.sections.3.rows.1 repeats an earlier row"},
      {"a file larger than any summary", std::string(12 * 1024 * 1024 + 1, ' '), "larger than any summary"},
      {"another state holding control characters", escaping_state.dump(),
       "state \\x1b[2JTexas\\x1b]0;x\\x07, not Louisiana as this input's"},
      {"a missing file", "", "cannot be opened"},
      {"a folder", "", "cannot be opened"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("in.txt"), read_file(made.file("in.txt")));
    // The Foster Care report exists beforehand with known text, so a run that truncates or
    // replaces it before refusing is caught by the last check of the loop.
    write_file(dir.file("fc.txt"), "kept");
    if (std::string(c.what) == "a folder")
      ASSERT_EQ(mkdir(dir.file("prev.json").c_str(), 0700), 0);
    else if (!c.previous.empty())
      write_file(dir.file("prev.json"), c.previous);
    // Taken after everything is set up. An equal listing afterwards shows that no output and no
    // leftover temporary file was added.
    const std::vector<std::string> before = list_dir(dir.path);
    program_result r = run_program_args(dir.path, {"--compare", "prev.json", "--changes", "ch.csv", "--summary",
                                                   "s.json", "--overview", "p.html", "in.txt", "fc.txt", "ad.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nUnable to read previous summary prev.json: " + c.why + ".\nTerminating program.\n");
    EXPECT_EQ(list_dir(dir.path), before);
    EXPECT_EQ(read_file(dir.file("fc.txt")), "kept");
  }
}

// The state is checked at the input's first record. When the first section
// holds none, that record is the second section's: a summary of another
// state ends the run there, after the first section's report (which shows
// no state) was put in place; no other output is written.
TEST(Compare, AnotherStateInTheSecondSectionLeavesOnlyTheFirstSectionsReport) {
  scratch_dir dir;
  write_reference_files(dir.path);
  // The earlier run is of state 22, Louisiana, and needs its adoption record as well, so that its
  // summary holds both reports.
  write_file(dir.file("in.txt"), make_input(sex_codes("202409", {"1", "2"}), 1, "202409"));
  ASSERT_EQ(run_program_args(dir.path, {"--summary", "prev.json", "in.txt", "a.txt", "b.txt"}).status, 0);
  std::string adoption = blank_record('A');
  put_at(adoption, 1, "48202409");  // Texas
  // The @FC section has its marker and filler line but no record, so the first record that shows a
  // state is the adoption one.
  write_file(dir.file("next.txt"), "@FC\ndropped\n$AD\ndropped\n" + adoption + "\n#END\n");
  const std::vector<std::string> before = list_dir(dir.path);
  program_result r = run_program_args(dir.path, {"--compare", "prev.json", "--changes", "ch.csv", "--summary",
                                                 "s.json", "--tables", "t.csv", "next.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to read previous summary prev.json: state Louisiana, not Texas as this input's."
                   "\nTerminating program.\n");
  std::vector<std::string> expected = before;
  // fc.txt is the only new name allowed. Adding it at the end breaks the order of the list, hence
  // the sorting of both lists before they are compared.
  expected.push_back("fc.txt");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> after = list_dir(dir.path);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, expected);
  // The report left behind must be a finished one, with its total lines, not an empty or cut-off
  // file.
  EXPECT_NE(read_file(dir.file("fc.txt")).find("Total:"), std::string::npos);
}

// The first text names the test instance, and an empty second one means that the test runs.
// AddressSanitizer reserves a very large range of addresses at start, so a program built with it
// could not start under the limit.
skip_reason find_address_limit_skip_reason() {
  if (MORVEL_WITH_ASAN)
    return {"SkippedUnderAddressSanitizer", "a lowered address-space limit does not work under AddressSanitizer"};
  return {"Runs", ""};
}

// The parameter serves only to give the test its name, which then shows whether it ran or was
// skipped; the body asks for the reason again instead of reading the parameter.
class HostileSummary : public ::testing::TestWithParam<skip_reason> {};

// Summaries just under the size limit, of shapes no summary has or of far
// more rows than any holds, are read or refused within a 64 MB address
// space: none is held as a document many times its text.
TEST_P(HostileSummary, AtTheSizeLimitIsReadWithinSixtyFourMegabytes) {
  const skip_reason skip = find_address_limit_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  // 64 bytes below 12 MB leave room for the closing text of each shape. The file must not pass 12
  // MB, or it would be refused for its size and its content would never be read.
  const size_t limit = 12 * 1024 * 1024 - 64;
  const std::string head = "{\"format\": \"morvel-freq summary\", \"version\": 1, \"x\": ";
  // Two bytes of text for each element make about six million of them. At 16 bytes a value, as is
  // usual on 64-bit systems, a parsed document would need about 100 MB, well over the limit.
  std::string flat = head + "[0";
  while (flat.size() < limit - 4) flat += ",0";
  flat += "]}";
  // Objects nested to the end of the text and never closed, so a reader that goes one call deeper
  // for each level would run out of stack.
  std::string deep = head;
  while (deep.size() < limit) deep += "{\"a\": ";
  // This one is well formed to its end, and its counts agree: 0 records and rows of 0. Nothing is
  // wrong with it but the state, which is checked at the input's first record, so that refusal
  // shows that the whole file was read within the limit.
  std::string rows =
      "{\"format\": \"morvel-freq summary\", \"version\": 1, \"run_date\": \"x\", \"input\": {\"name\": \"a\", "
      "\"sha256\": \"b\"}, \"reports\": [{\"report\": \"Foster Care\", \"state\": \"Texas\", \"report_period\": "
      "\"1\", \"records\": 0, \"sections\": [{\"label\": \"3\", \"title\": \"t\", \"kind\": \"county\", \"total\": "
      "0, \"not_reported\": 0, \"reported\": 0, \"invalid\": {\"count\": 0}, \"rows\": [";
  // Each row has its own number as value, so none repeats an earlier one. A row takes under 60
  // bytes, so stopping 80 short of the limit leaves room for the last row and the closing
  // brackets.
  for (int i = 0; rows.size() < limit - 80; ++i)
    rows += (i ? "," : "") + std::string("{\"row\":\"value\",\"value\":\"") + std::to_string(i) +
            "\",\"label\":null,\"count\":0}";
  rows += "]}]}]}";
  const std::vector<refusal_case> cases = {
      {"brackets", std::string(limit, '['), "not a morvel-freq summary"},
      {"a flat array", flat, "member run_date missing or wrong"},
      {"a long text", head + "\"" + std::string(limit - head.size() - 4, 'a') + "\"}", "member run_date missing or wrong"},
      {"deep objects", deep, "not a morvel-freq summary"},
      {"rows past any county's", rows, "state Texas, not Louisiana as this input's"},
  };
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("in.txt"), make_input(sex_codes("202409", {"1", "2"}), 1, "202409"));
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bound is 12 MB exactly, which keeps every shape from being refused for its size.
    ASSERT_LE(c.previous.size(), limit + 64);
    write_file(dir.file("prev.json"), c.previous);
    // ulimit -v counts in units of 1024 bytes, so 64000 is 62.5 MiB. It covers the program, its
    // libraries, stack and heap together, not just what the summary takes.
    program_result r = run_program_args(dir.path, {"--compare", "prev.json", "--changes", "ch.csv", "in.txt", "fc.txt",
                                                   "ad.txt"}, "", "ulimit -v 64000;");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nUnable to read previous summary prev.json: " + c.why + ".\nTerminating program.\n");
  }
}

// With the prefix left empty, the test's name starts with HostileSummary itself.
INSTANTIATE_TEST_SUITE_P(, HostileSummary, ::testing::Values(find_address_limit_skip_reason()), skip_reason_name());

// A refusal names the summary and both states with their control
// characters shown as \xHH: none reaches the console as it is.
TEST(Compare, ARefusalShowsTheControlCharactersOfTheNameAndStatesEscaped) {
  scratch_dir made;
  write_reference_files(made.path);
  write_file(made.file("in.txt"), make_input(sex_codes("202409", {"1", "2"}), 1, "202409"));
  ASSERT_EQ(run_program_args(made.path, {"--summary", "good.json", "in.txt", "a.txt", "b.txt"}).status, 0);
  json texas = json::parse(read_file(made.file("good.json")));
  // The literal is split because a hex escape takes in every hex digit that follows: written as
  // one, \x07as would be read as \x07a, the letter z, and then s.
  for (json& r : texas["reports"]) r["state"] = "Tex\x07" "as";
  // A state code the table does not hold shows as the record holds it.
  std::string unknown_state = make_input(sex_codes("202409", {"1"}), 0, "202409");
  // Two characters replace two, so the later columns stay where they were. The search takes state
  // code and period together to hit the start of the record.
  unknown_state.replace(unknown_state.find("22202409"), 2, "\x1b]");

  // The message starts with the escaped file name, since the loop puts only the fixed opening
  // words before it.
  struct escaped_case {
    std::string name;
    std::string previous;  // empty: no such file
    std::string input;
    std::string message;
  };
  const escaped_case cases[] = {
      {"prev\x1b[2J.json", texas.dump(), read_file(made.file("in.txt")),
       "prev\\x1b[2J.json: state Tex\\x07as, not Louisiana as this input's"},
      {"prev.json", read_file(made.file("good.json")), unknown_state,
       "prev.json: state Louisiana, not \\x1b] as this input's"},
      {"gone\r.json", "", read_file(made.file("in.txt")), "gone\\x0d.json: cannot be opened"},
  };
  // The file is created under the raw name, control characters included, and the program gets the
  // same name as its argument. Only the message may differ from it.
  for (const escaped_case& c : cases) {
    SCOPED_TRACE(c.message);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("in.txt"), c.input);
    if (!c.previous.empty()) write_file(dir.file(c.name), c.previous);
    program_result r =
        run_program_args(dir.path, {"--compare", c.name, "--changes", "ch.csv", "in.txt", "fc.txt", "ad.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nUnable to read previous summary " + c.message + ".\nTerminating program.\n");
    EXPECT_EQ(r.out, progress_line_ended);
    // The refusal comes before the change table is put in place, so its name must not exist.
    EXPECT_FALSE(file_exists(dir.file("ch.csv")));
  }
}

// The five cases reach the same file as an output under its own name, with ./ before it, through a
// symbolic link, through a hard link, and as the Foster Care report. Each must be refused under
// the name as it was typed.
TEST(Compare, NoOutputMayNameThePreviousSummary) {
  scratch_dir made;
  write_reference_files(made.path);
  write_file(made.file("in.txt"), make_input(sex_codes("202409", {"1"}), 0, "202409"));
  ASSERT_EQ(run_program_args(made.path, {"--summary", "prev.json", "in.txt", "a.txt", "b.txt"}).status, 0);
  const std::string previous = read_file(made.file("prev.json"));
  struct name_case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<name_case> cases = {
      {{"--summary", "prev.json", "in.txt", "fc.txt", "ad.txt"},
       "Unable to open summary prev.json.\nprev.json is the previous summary."},
      {{"--changes", "./prev.json", "in.txt", "fc.txt", "ad.txt"},
       "Unable to open comparison ./prev.json.\n./prev.json is the previous summary."},
      {{"--overview", "link.json", "in.txt", "fc.txt", "ad.txt"},
       "Unable to open overview page link.json.\nlink.json is the previous summary."},
      {{"--changes", "hard.json", "in.txt", "fc.txt", "ad.txt"},
       "Unable to open comparison hard.json.\nhard.json is the previous summary."},
      {{"--changes", "c.csv", "in.txt", "prev.json", "ad.txt"},
       "Unable to open Foster Care report file prev.json.\nprev.json is the previous summary."},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.message);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("in.txt"), read_file(made.file("in.txt")));
    write_file(dir.file("prev.json"), previous);
    // The symbolic link's target is relative and is looked up beside the link. A hard link has no
    // target to follow: hard.json is a second name of the same file, which comparing resolved
    // paths would not reveal.
    ASSERT_EQ(symlink("prev.json", dir.file("link.json").c_str()), 0);
    ASSERT_EQ(link(dir.file("prev.json").c_str(), dir.file("hard.json").c_str()), 0);
    // Listed after both links are made, as they are part of what must stay unchanged.
    const std::vector<std::string> before = list_dir(dir.path);
    std::vector<std::string> args = {"--compare", "prev.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    program_result r = run_program_args(dir.path, args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\n" + c.message + "\nTerminating program.\n");
    EXPECT_EQ(list_dir(dir.path), before);
    // The listing compares names only, so the content is checked on its own to show that the
    // earlier summary was not emptied.
    EXPECT_EQ(read_file(dir.file("prev.json")), previous);
  }
}

// --compare alone or with --tables shows the comparison nowhere, and --changes without --compare
// has nothing to show. Both end with status 2 and the hint to --help, not with the 255 of a run
// that fails.
TEST(Compare, OptionsWithoutTheirPartnerAreUsageErrors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--compare", "p.json", "in.txt"}, "option '--compare' needs an output that shows it (--changes, --overview, --summary, --rules)"},
      {{"--compare", "p.json", "--tables", "t.csv", "in.txt"}, "option '--compare' needs an output that shows it (--changes, --overview, --summary, --rules)"},
      {{"--changes", "c.csv", "in.txt"}, "option '--changes' needs '--compare'"},
      {{"--changes", "c.csv", "--summary", "s.json", "in.txt"}, "option '--changes' needs '--compare'"},
  };
  for (const auto& [args, problem] : cases) {
    SCOPED_TRACE(problem);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("in.txt"), make_input(sex_codes("202409", {"1"}), 0, "202409"));
    // The file exists but is no summary. Reading it would end in status 255, so status 2 shows
    // that the options are judged before the file is read.
    write_file(dir.file("p.json"), "{}");
    const std::vector<std::string> before = list_dir(dir.path);
    program_result r = run_program_args(dir.path, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "morvel-freq: " + problem + "\nTry 'morvel-freq --help'.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(list_dir(dir.path), before);
  }
}

}  // namespace

namespace {

// The lines of the README between a marker and its end marker.
std::vector<std::string> readme_block(const std::string& readme, const std::string& name) {
  std::vector<std::string> lines;
  const std::string start = "<!-- " + name + " -->\n", end = "<!-- end of " + name + " -->";
  size_t from = readme.find(start), to = readme.find(end);
  // Markers that are absent or in the wrong order give an empty list, which the caller's checks on
  // the two blocks turn into a failure.
  if (from == std::string::npos || to == std::string::npos || to < from) return lines;
  std::string block = readme.substr(from + start.size(), to - from - start.size());
  // The text is cut at each newline, and a last line without one is kept as well: "a\nb\n" and
  // "a\nb" both give a and b.
  for (size_t at = 0; at < block.size();) {
    size_t next = block.find('\n', at);
    if (next == std::string::npos) next = block.size();
    lines.push_back(block.substr(at, next - at));
    at = next + 1;
  }
  return lines;
}

// Several spaces in a row, or at either end, give no empty words. Quotes and tabs are not treated
// as a shell would, so the README's commands must be made of plain words with spaces between them.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  for (size_t at = 0; at < line.size();) {
    size_t next = line.find(' ', at);
    if (next == std::string::npos) next = line.size();
    if (next > at) words.push_back(line.substr(at, next - at));
    at = next + 1;
  }
  return words;
}

TEST(Compare, TheReadmesWorkedExampleRunsAsShown) {
  const std::string readme = read_file(std::string(MORVEL_SOURCE_DIR) + "/README.md");
  const std::vector<std::string> commands = readme_block(readme, "comparison run");
  const std::vector<std::string> shown = readme_block(readme, "comparison rows");
  ASSERT_FALSE(commands.empty());
  ASSERT_GT(shown.size(), 5u);
  scratch_dir dir;
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  // Every file of the examples folder is copied, so the commands can name any of them and their
  // outputs stay in the scratch directory.
  for (const std::string& f : list_dir(examples)) write_file(dir.file(f), read_file(examples + "/" + f));
  std::string changes_name;
  int runs = 0;
  for (const std::string& line : commands) {
    std::vector<std::string> words = split_words(line);
    // Other lines of the block, such as a change of directory, are not run. The program's path
    // must be written exactly like this for a command to count.
    if (words.empty() || words[0] != "../morvel-freq") continue;
    words.erase(words.begin());
    // Writing i + 1 < size keeps the loop right when no words are left, where size() - 1 would
    // wrap around. If more than one command has --changes, the last name is used.
    for (size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == "--changes") changes_name = words[i + 1];
    program_result r = run_program_args(dir.path, words);
    ASSERT_EQ(r.status, 0) << line << "\n" << r.err;
    ++runs;
  }
  // The example must stay at two commands: one that writes the earlier summary and one that
  // compares. This also fails if the path in the README changes and the loop skips a command.
  EXPECT_EQ(runs, 2);
  ASSERT_FALSE(changes_name.empty());
  // The newline put in front lets the first line be found like the others, as each shown row is
  // searched for with a newline on both sides. A row that is only part of a longer one does not
  // match.
  const std::string changes = "\n" + read_file(dir.file(changes_name));
  for (const std::string& line : shown) {
    // Only lines indented by four spaces are rows of the table; the line of dots stands for rows
    // left out. The indent is cut off before the search.
    if (line.rfind("    ", 0) != 0 || line == "    ...") continue;
    EXPECT_NE(changes.find("\n" + line.substr(4) + "\n"), std::string::npos) << line;
  }
}

}  // namespace

namespace {

class ChangesWriteFailure : public ::testing::TestWithParam<skip_reason> {};

TEST_P(ChangesWriteFailure, EndsTheRunWithItsMessageAndLeavesTheOtherOutputs) {
  // /dev/full opens like any file, but writing to it fails for lack of space, which is how a
  // failed write is brought about here.
  const skip_reason skip = find_dev_full_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), one_record_input_with_invalid_code());
  ASSERT_EQ(run_program_args(dir.path, {"--summary", "prev.json", "input.txt", "a.txt", "b.txt"}).status, 0);
  // The summary's name already holds text. The failure of the change table must leave it alone, so
  // the new summary may not be put in place before that table is written.
  write_file(dir.file("s.json"), "kept\n");
  program_result r = run_program_args(
      dir.path, {"--compare", "prev.json", "--changes", "/dev/full", "--summary", "s.json", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, progress_line_ended);
  EXPECT_EQ(r.err, "\nUnable to write comparison /dev/full.\nTerminating program.\n");
  EXPECT_EQ(read_file(dir.file("s.json")), "kept\n");

  // Another output failing at the end leaves no change table either.
  write_file(dir.file("c.csv"), "kept\n");
  r = run_program_args(dir.path, {"--compare", "prev.json", "--changes", "c.csv", "--summary", "/dev/full", "input.txt",
                                  "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to write summary /dev/full.\nTerminating program.\n");
  EXPECT_EQ(read_file(dir.file("c.csv")), "kept\n");
}

INSTANTIATE_TEST_SUITE_P(, ChangesWriteFailure, ::testing::Values(find_dev_full_skip_reason()), skip_reason_name());

}  // namespace
