// The history (--history, --trend) of the built program: the sample with
// three earlier periods made from it (sections edited in and out of their
// summaries, given out of order, one period given twice), every figure of
// the trend table against a model of its own worked out from the
// summaries' counts; every refusal of an earlier summary, before anything
// is written; the usage errors.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/run_support.h"

namespace {

using json = nlohmann::json;
using csv_rows = std::vector<std::vector<std::string>>;
__extension__ typedef __int128 int128;

// ---------------------------------------------------------------------------
// The model: the table worked out from the summaries' counts alone.

std::string write_whole(int128 n) {
  if (n == 0) return "0";
  std::string s;
  for (; n > 0; n /= 10) s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
  return s;
}

// 100 part / whole with two decimals, half away from zero; 0.00 for no whole.
std::string percent_text(long long part, long long whole) {
  if (whole == 0) return "0.00";
  int128 scaled = static_cast<int128>(part) * 10000;
  int128 hundredths = scaled / whole;
  if (2 * (scaled % whole) >= whole) ++hundredths;
  std::string cents = write_whole(hundredths % 100);
  if (cents.size() < 2) cents.insert(cents.begin(), '0');
  return write_whole(hundredths / 100) + "." + cents;
}

// The expected table from the summaries, earliest first, the run's last:
// each report, foster care first; its sections in the last summary's order,
// then those only earlier ones have, as the earliest has them; a row for
// every period whose summary has the section. Race summaries are left out.
csv_rows model_trend(const std::vector<json>& periods) {
  csv_rows rows = {{"report", "period", "report_period", "records", "element", "title", "total", "not_reported",
                    "invalid", "not_reported_share", "invalid_share"}};
  for (const char* report : {"Foster Care", "Adoption"}) {
    std::vector<const json*> reports;
    for (const json& p : periods) {
      const json* found = nullptr;
      for (const json& r : p["reports"])
        if (r["report"] == report) found = &r;
      reports.push_back(found);
    }
    std::vector<std::string> labels;
    std::set<std::string> seen;
    std::vector<size_t> order = {periods.size() - 1};
    for (size_t i = 0; i + 1 < periods.size(); ++i) order.push_back(i);
    for (size_t i : order)
      if (reports[i])
        for (const json& s : (*reports[i])["sections"])
          if (s["kind"] != "race summary" && seen.insert(s["label"].get<std::string>()).second)
            labels.push_back(s["label"]);
    for (const std::string& label : labels) {
      for (size_t i = 0; i < periods.size(); ++i) {
        if (!reports[i]) continue;
        for (const json& s : (*reports[i])["sections"]) {
          if (s["label"] != label || s["kind"] == "race summary") continue;
          const long long total = s["total"], blank = s["not_reported"], invalid = s["invalid"]["count"];
          rows.push_back({report, std::to_string(i + 1), (*reports[i])["report_period"],
                          std::to_string((*reports[i])["records"].get<long long>()), label, s["title"],
                          std::to_string(total), std::to_string(blank), std::to_string(invalid),
                          percent_text(blank, total), percent_text(invalid, total)});
        }
      }
    }
  }
  return rows;
}

// ---------------------------------------------------------------------------
// The sample's earlier periods

// The sample with every record's period `period`, foster care element 19
// (columns 66-67) blank in every `blank_every`th record and element 09
// (column 49) the invalid 8 in every `invalid_every`th (0: none), and the
// last `dropped` foster care records left out.
std::string make_earlier_period(const std::string& sample, const std::string& period, int blank_every,
                                int invalid_every, int dropped) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < sample.size()) {
    size_t end = sample.find('\n', at);
    if (end == std::string::npos) end = sample.size();
    lines.push_back(sample.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> out;
  std::vector<size_t> foster_care;
  char section = 0;
  bool header = false;
  int n = 0;
  for (std::string line : lines) {
    if (!line.empty() && (line[0] == '@' || line[0] == '$' || line[0] == '#')) {
      section = line[0];
      header = true;
      n = 0;
    } else if (header) {
      header = false;
    } else if (line.size() > 8) {
      line.replace(2, 6, period);
      ++n;
      if (section == '@' && blank_every && n % blank_every == 0 && line.size() >= 67) line.replace(65, 2, "  ");
      if (section == '@' && invalid_every && n % invalid_every == 0 && line.size() >= 49) line[48] = '8';
      if (section == '@') foster_care.push_back(out.size());
    }
    out.push_back(line);
  }
  for (int i = 0; i < dropped; ++i) out.erase(out.begin() + static_cast<long>(foster_care[foster_care.size() - 1 - i]));
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) text += out[i] + (i + 1 < out.size() ? "\n" : "");
  return text;
}

// A copy of a summary's section, or the removal of one, in its report.
void remove_section(json& summary, const std::string& report, const std::string& label) {
  for (json& r : summary["reports"])
    if (r["report"] == report) {
      json kept = json::array();
      for (json& s : r["sections"])
        if (s["label"] != label) kept.push_back(s);
      r["sections"] = kept;
    }
}

class History : public scratch_folder_fixture {
 protected:
  void SetUp() override {
    scratch_folder_fixture::SetUp();
    copy_input_folder(std::string(MORVEL_SOURCE_DIR) + "/examples", dir.path);
    sample = read_file(dir.file("input.txt"));
  }
  // Writes an earlier period's data and its summary NAME.json.
  void make_summary(const std::string& name, const std::string& data) {
    write_file(dir.file(name + ".txt"), data);
    program_result r = run_program_args(dir.path, {"--summary", name + ".json", name + ".txt", name + "-fc.txt",
                                                   name + "-ad.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  json read_json(const std::string& name) { return json::parse(read_file(dir.file(name))); }
  std::string sample;
};

TEST_F(History, TheSamplesTrendAgreesWithAModelOfItsSummaries) {
  make_summary("p1", make_earlier_period(sample, "202303", 2, 4, 30));
  make_summary("p2", make_earlier_period(sample, "202309", 3, 7, 15));
  make_summary("p3", make_earlier_period(sample, "202403", 5, 0, 0));
  make_summary("p2-first", make_earlier_period(sample, "202309", 1, 1, 0));
  // A section new in the third period (09 is in neither of the first two),
  // one that comes back (19 is not in the second), one gone (98, only in
  // the first), and the first without its adoption report.
  json p1 = read_json("p1.json"), p2 = read_json("p2.json");
  remove_section(p1, "Foster Care", "09");
  remove_section(p2, "Foster Care", "09");
  remove_section(p2, "Foster Care", "19");
  for (json& r : p1["reports"])
    if (r["report"] == "Foster Care") {
      json gone = r["sections"][3];
      gone["label"] = "98";
      gone["title"] = "An element gone since";
      r["sections"].push_back(gone);
    }
  json fc_only = json::array();
  for (json& r : p1["reports"])
    if (r["report"] == "Foster Care") fc_only.push_back(r);
  p1["reports"] = fc_only;
  write_file(dir.file("p1.json"), p1.dump());
  write_file(dir.file("p2.json"), p2.dump());

  program_result r = run_program_args(dir.path, {"--history", "p3.json", "--history=p2-first.json", "--history",
                                                 "p1.json", "--history", "p2.json", "--trend", "trend.csv",
                                                 "--summary", "now.json", "input.txt", "fc.txt", "ad.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(progress_line) +
                       "\nLeft out earlier summary p2-first.json: p2.json is of the same period 202309.\n");
  const csv_rows got = parse_csv(read_file(dir.file("trend.csv")));
  const csv_rows want = model_trend({p1, p2, read_json("p3.json"), read_json("now.json")});
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "row " << i;
  // The figures the edits were made for are there, as the model has them.
  std::map<std::string, std::vector<std::string>> periods_of;
  for (const auto& row : got)
    if (row[0] == "Foster Care") periods_of[row[4]].push_back(row[1]);
  EXPECT_EQ(periods_of["09"], (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(periods_of["19"], (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(periods_of["98"], (std::vector<std::string>{"1"}));
}

// 100 (a_last / t_last - a_first / t_first) as a fraction num / den, den > 0.
struct rise_figure {
  int128 num = 0, den = 1;
};
rise_figure find_rise(const std::vector<std::string>& first, const std::vector<std::string>& last) {
  const int128 a1 = std::stoll(first[8]), t1 = std::stoll(first[6]), a2 = std::stoll(last[8]), t2 = std::stoll(last[6]);
  if (t1 == 0 || t2 == 0) return {t2 == 0 ? (t1 == 0 ? 0 : -100 * a1) : 100 * a2, t2 == 0 ? (t1 == 0 ? 1 : t1) : t2};
  return {100 * (a2 * t1 - a1 * t2), t1 * t2};
}

TEST_F(History, InvalidRiseRulesAreJudgedExactlyOnTheTrend) {
  make_summary("p1", make_earlier_period(sample, "202303", 0, 0, 30));
  make_summary("p2", make_earlier_period(sample, "202309", 3, 7, 0));
  // The limits: around the sample's rises, and one (0.25pp = 1 in 400) that
  // a rise equals exactly when one invalid value of 240 records comes in a
  // period of 240, which holds, not breaks.
  for (const std::string limit : {"0.5pp", "0.7083pp", "0.25pp", "0pp"}) {
    SCOPED_TRACE(limit);
    write_file(dir.file("rules.csv"), "report,element,measure,limit,level\n*,*,invalid rise," + limit + ",fail\n");
    program_result r = run_program_args(dir.path, {"--history", "p2.json", "--history", "p1.json", "--rules",
                                                   "rules.csv", "--trend", "trend.csv", "input.txt", "fc.txt", "ad.txt"});
    const csv_rows trend = parse_csv(read_file(dir.file("trend.csv")));
    // The model: each section of the last period with an earlier one, its
    // rise from its first period against the limit, exactly.
    long long digits = 0, scale = 1;
    const std::string number = limit.substr(0, limit.size() - 2);
    for (char c : number) {
      if (c == '.') {
        scale = 1;
        continue;
      }
      digits = digits * 10 + (c - '0');
      scale *= 10;
    }
    if (number.find('.') == std::string::npos) scale = 1;
    std::string want;
    int broken = 0, held = 0;
    for (size_t i = 1; i < trend.size(); ++i) {
      const bool last = trend[i][1] == "3";
      if (!last) continue;
      size_t first = i;
      while (first > 1 && trend[first - 1][0] == trend[i][0] && trend[first - 1][4] == trend[i][4]) --first;
      if (first == i) continue;
      const rise_figure rise = find_rise(trend[first], trend[i]);
      // rise > digits / scale as rise.num * scale > digits * rise.den.
      if (rise.num * scale > static_cast<int128>(digits) * rise.den) {
        ++broken;
        want += "FAIL  " + trend[i][0] + " " + trend[i][4] + " " + trend[i][5] + ": invalid rise ";
      } else {
        ++held;
      }
    }
    EXPECT_EQ(r.status, broken > 0 ? 1 : 0) << r.err;
    int fail_lines = 0;
    for (size_t at = r.out.find("\nFAIL  "); at != std::string::npos; at = r.out.find("\nFAIL  ", at + 1)) ++fail_lines;
    EXPECT_EQ(fail_lines, broken) << r.out;
    EXPECT_NE(r.out.find("Verdict: " + std::string(broken ? "FAIL" : "PASS") + " (" + std::to_string(broken) +
                         " failed, 0 warnings, " + std::to_string(held) + " held)"),
              std::string::npos)
        << r.out;
    // Each broken section's line, in report order.
    size_t at = 0;
    for (size_t from = 0; (from = want.find("FAIL  ", from)) != std::string::npos;) {
      const size_t end = want.find("FAIL  ", from + 1);
      const std::string line = want.substr(from, end == std::string::npos ? std::string::npos : end - from);
      at = r.out.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << "\nin:\n" << r.out;
      if (at == std::string::npos) break;
      from += line.size();
    }
  }
  // Without --history the rule is refused before anything runs.
  program_result r = run_program_args(dir.path, {"--rules", "rules.csv", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "morvel-freq: rules.csv:2:measure: invalid rise needs --history\nTry 'morvel-freq --help'.\n");
}

TEST_F(History, EveryBadEarlierSummaryEndsTheRunBeforeAnythingIsWritten) {
  make_summary("p1", make_earlier_period(sample, "202403", 2, 0, 0));
  make_summary("same", sample);
  make_summary("later", make_earlier_period(sample, "202503", 0, 0, 0));
  json other_state = read_json("p1.json");
  for (json& r : other_state["reports"]) r["state"] = "Texas";
  write_file(dir.file("state.json"), other_state.dump());
  json newer = read_json("p1.json");
  newer["version"] = 99;
  write_file(dir.file("newer.json"), newer.dump());
  json uneven = read_json("p1.json");
  uneven["reports"][0]["sections"][0]["total"] = 7;
  write_file(dir.file("uneven.json"), uneven.dump());
  write_file(dir.file("other.json"), "{\"format\": \"something else\"}");
  write_file(dir.file("text.json"), "not json at all");
  struct bad_case {
    std::string name, why;
  };
  const std::vector<bad_case> cases = {
      {"state.json", "state Texas, not Louisiana as this input's"},
      {"same.json", "report period 202409, not earlier than 202409 as this input's"},
      {"later.json", "report period 202503, not earlier than 202409 as this input's"},
      {"newer.json", "version 99, newer than this program reads"},
      {"other.json", "not a morvel-freq summary"},
      {"text.json", "not JSON"},
      {"missing.json", "cannot be opened"},
  };
  const std::vector<std::string> before = list_dir(dir.path);
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    program_result r = run_program_args(dir.path, {"--history", "p1.json", "--history", c.name, "--trend", "t.csv",
                                                   "--overview", "o.html", "--summary", "s.json", "input.txt",
                                                   "fc.txt", "ad.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nUnable to read earlier summary " + c.name + ": " + c.why + ".\nTerminating program.\n");
    EXPECT_EQ(list_dir(dir.path), before);
  }
  // Inconsistent counts are refused with the reader's own reason.
  program_result r = run_program_args(dir.path, {"--history", "uneven.json", "--trend", "t.csv", "input.txt",
                                                 "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err.find("\nUnable to read earlier summary uneven.json: "), 0u) << r.err;
  EXPECT_EQ(list_dir(dir.path), before);
  // No output may be written over an earlier summary.
  r = run_program_args(dir.path, {"--history", "p1.json", "--trend", "p1.json", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("p1.json is an earlier summary."), std::string::npos) << r.err;
  EXPECT_EQ(list_dir(dir.path), before);
}

// An earlier summary of thirty thousand sections, every one gone since:
// each has its row in the trend table, and the run takes a few seconds at
// most (no section is looked for among all the others).
TEST_F(History, ASummaryOfManySectionsIsReadAndTabledWhole) {
  make_summary("p1", make_earlier_period(sample, "202403", 0, 0, 0));
  json p1 = read_json("p1.json");
  json& sections = p1["reports"][0]["sections"];
  const long long records = p1["reports"][0]["records"];
  const int extra = 30000;
  for (int i = 0; i < extra; ++i) {
    std::string label = "x";
    label += std::to_string(i);
    sections.push_back({{"label", label}, {"title", "gone"}, {"kind", "value"}, {"total", records},
                        {"not_reported", records}, {"reported", 0},
                        {"invalid", {{"count", 0}, {"distinct", 0}, {"by_reason", json::object()}}},
                        {"rows", json::array()}, {"mean", nullptr}, {"median", nullptr}});
  }
  write_file(dir.file("p1.json"), p1.dump());
  const auto started = std::chrono::steady_clock::now();
  program_result r = run_program_args(dir.path, {"--history", "p1.json", "--trend", "trend.csv", "--overview",
                                                 "page.html", "input.txt", "fc.txt", "ad.txt"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(r.status, 0) << r.err;
  int gone = 0;
  for (const auto& row : parse_csv(read_file(dir.file("trend.csv"))))
    if (row.size() == 11 && row[5] == "gone") ++gone;
  EXPECT_EQ(gone, extra);
  EXPECT_LT(seconds, 20.0);
}

TEST_F(History, OptionsWithoutTheirPartnerAreUsageErrors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--history", "a.json", "input.txt"}, "option '--history' needs an output that shows it (--overview, --trend, --rules)"},
      {{"--trend", "t.csv", "input.txt"}, "option '--trend' needs '--history'"},
      {{"--history=", "--trend", "t.csv", "input.txt"}, "option '--history' needs a file name"},
      {{"--trend", "t.csv", "--history"}, "option '--history' needs a value"},
  };
  for (const auto& [args, problem] : cases) {
    program_result r = run_program_args(dir.path, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "morvel-freq: " + problem + "\nTry 'morvel-freq --help'.\n");
  }
}

}  // namespace
