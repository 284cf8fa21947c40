// The frequency tables (--tables) of the built program on random data
// files, row by row against an independent counting model
// (support/counting_model.h): report, element, row kind, value and
// frequency of every row, race summaries included. Titles, labels, mean and
// median are left to the tables and report tests.
//
// The files hold many distinct texts in every value field (beyond 65,536 in
// the county code and the amounts of the large files), runs of distinct
// full-width values followed by texts that repeat, repeated invalid texts of
// every kind, tabs and other control characters, NUL bytes, carriage
// returns, short and long lines.
//
// Longer runs, in place of the suite's own files: the seed, the records per
// section and (optionally) the number of files, seeds counted up from the
// first; MORVEL_MODEL_WIDE=1 opens every county and amount field with
// 65,537 distinct values; MORVEL_MODEL_KEEP=DIR keeps every data file
// there. One command:
//   MORVEL_MODEL_SEED=7 MORVEL_MODEL_RECORDS=250000 MORVEL_MODEL_FILES=3
//   build/tests/morvel-tests --gtest_filter='*CountingModel*'
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "support/counting_model.h"
#include "support/random_data_file.h"
#include "support/run_support.h"

namespace {

// A whole number of the tables, or -1.
long long read_count(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

// The sections of one report in the program's tables, without the mean
// and median rows.
std::vector<model_section> read_tables(const std::vector<std::vector<std::string>>& rows, const std::string& report) {
  std::vector<model_section> sections;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    if (r.size() != 7 || r[0] != report || r[3] == "mean" || r[3] == "median") continue;
    if (sections.empty() || sections.back().label != r[1]) sections.push_back({r[1], {}});
    sections.back().rows.push_back({r[3], r[4], read_count(r[6])});
  }
  return sections;
}

std::string describe_row(const std::vector<model_row>& rows, size_t i) {
  if (i >= rows.size()) return "none";
  std::ostringstream out;
  out << rows[i];
  return out.str();
}

// The first differences between the tables and the model, one a line.
std::string find_differences(const model_report& model, const std::vector<model_section>& tables,
                             const std::string& report) {
  std::ostringstream out;
  int shown = 0;
  if (!model.written) {
    if (!tables.empty()) out << report << ": the tables hold " << tables.size() << " sections of no report\n";
    return out.str();
  }
  for (size_t s = 0; s < std::max(model.sections.size(), tables.size()) && shown < 12; ++s) {
    if (s >= model.sections.size() || s >= tables.size() || model.sections[s].label != tables[s].label) {
      out << report << ", section " << s << ": the tables have "
          << (s < tables.size() ? tables[s].label : "none") << ", the model "
          << (s < model.sections.size() ? model.sections[s].label : "none") << "\n";
      break;
    }
    const std::vector<model_row>& want = model.sections[s].rows;
    const std::vector<model_row>& got = tables[s].rows;
    for (size_t i = 0; i < std::max(want.size(), got.size()) && shown < 12; ++i) {
      if (i < want.size() && i < got.size() && want[i] == got[i]) continue;
      out << report << " " << model.sections[s].label << ", row " << i << ": the tables have "
          << describe_row(got, i) << ", the model " << describe_row(want, i) << "\n";
      ++shown;
    }
  }
  return out.str();
}

std::string list_numbers(const std::vector<long>& numbers) {
  std::string s;
  for (long n : numbers) {
    if (!s.empty()) s += ' ';
    s += std::to_string(n);
  }
  return s;
}

model_date find_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

long read_env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The files of a run: those the environment asks for, or the suite's own,
// fewer and smaller under the sanitizers. Sizes run from an empty section
// to 100,000 records (68,000 under the sanitizers, with 65,537 distinct
// values in each five-character field).
std::vector<file_plan> find_plans() {
  std::vector<file_plan> plans;
  if (std::getenv("MORVEL_MODEL_SEED")) {
    unsigned long long seed = static_cast<unsigned long long>(read_env_number("MORVEL_MODEL_SEED", 1));
    long records = read_env_number("MORVEL_MODEL_RECORDS", 100000);
    bool wide = read_env_number("MORVEL_MODEL_WIDE", 0) != 0;
    for (long n = 0; n < read_env_number("MORVEL_MODEL_FILES", 1); ++n) plans.push_back({seed + n, records, wide});
    return plans;
  }
  const std::vector<long> sizes = MORVEL_SANITIZED ? std::vector<long>{0, 3, 140, 1100, 4200, 20000}
                                                   : std::vector<long>{0, 1, 3, 40, 70, 140, 300, 700, 1100,
                                                                       2100, 3000, 4200, 6000, 9000, 17000, 34000};
  for (size_t i = 0; i < sizes.size(); ++i) plans.push_back({i + 1, sizes[i]});
  plans.push_back(MORVEL_SANITIZED ? file_plan{1000, 68000, true} : file_plan{1000, 100000});
  return plans;
}

std::string name_plan(const ::testing::TestParamInfo<file_plan>& info) {
  return "Seed" + std::to_string(info.param.seed) + "Records" + std::to_string(info.param.records) +
         (info.param.wide ? "Wide" : "");
}

// Runs the program with --tables on the data file in `dir` (beside the
// reference files) and holds every row of its tables to the model.
void check_tables(const std::string& dir, const model_reports& model, const std::string& prefix) {
  program_result r = run_program_args(dir, {"--tables", "tables.csv", "input.txt", "fc.txt", "ad.txt"}, "", prefix);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<std::string>> rows = parse_csv(read_file(dir + "/tables.csv"));
  ASSERT_FALSE(rows.empty());
  for (size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(rows[i].size(), 7u) << "row " << i;
  EXPECT_EQ(find_differences(model.foster_care, read_tables(rows, "Foster Care"), "Foster Care"), "");
  EXPECT_EQ(find_differences(model.adoption, read_tables(rows, "Adoption"), "Adoption"), "");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CountingModel : public ::testing::TestWithParam<file_plan> {};

TEST_P(CountingModel, TablesEqualTheModel) {
  const file_plan plan = GetParam();
  SCOPED_TRACE("this file alone: MORVEL_MODEL_SEED=" + std::to_string(plan.seed) +
               " MORVEL_MODEL_RECORDS=" + std::to_string(plan.records) + (plan.wide ? " MORVEL_MODEL_WIDE=1" : ""));
  const model_date today = find_today();
  run_lengths runs;
  const std::string data = make_data_file(plan, today, runs);
  auto started = std::chrono::steady_clock::now();
  const model_reports model = count_data_file(data, today);
  double model_seconds = seconds_since(started);

  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), data);
  if (const char* keep = std::getenv("MORVEL_MODEL_KEEP"))
    write_file(std::string(keep) + "/model-" + std::to_string(plan.seed) + ".txt", data);
  // A program that loops is stopped (status 124) rather than left to the
  // suite's timeout: a minute, and a second more per thousand records.
  started = std::chrono::steady_clock::now();
  check_tables(dir.path, model, "timeout " + std::to_string(60 + plan.records / 1000));
  std::printf("[  model   ] seed %llu: %zu bytes, %lld + %lld records, distinct texts: county %zu, amounts %zu + %zu; "
              "runs %s; model %.2f s, program %.2f s\n",
              plan.seed, data.size(), model.foster_care.records, model.adoption.records, model.county_texts,
              model.foster_care_amount_texts, model.adoption_amount_texts, list_numbers(runs).c_str(), model_seconds,
              seconds_since(started));
}

INSTANTIATE_TEST_SUITE_P(RandomFiles, CountingModel, ::testing::ValuesIn(find_plans()), name_plan);

// The worked cases, files made by hand with odd lines of every kind, on
// their clock.
skip_reason find_cases_skip_reason() {
  if (list_dir(MORVEL_SHARED_CASES).empty())
    return {"SkippedNoWorkedCases", std::string("no worked cases at ") + MORVEL_SHARED_CASES};
  if (MORVEL_WITH_ASAN) return {"SkippedUnderAddressSanitizer", "faketime does not work under AddressSanitizer"};
  if (!faketime_usable()) return {"SkippedNoFaketime", "the worked cases need faketime (apt-get install faketime)"};
  return {"Runs", ""};
}

class CountingModelOnCases : public ::testing::TestWithParam<skip_reason> {};

TEST_P(CountingModelOnCases, TablesEqualTheModel) {
  const skip_reason skip = find_cases_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  int checked = 0;
  for (const std::string& name : list_dir(MORVEL_SHARED_CASES)) {
    const std::string src = std::string(MORVEL_SHARED_CASES) + "/" + name;
    if (!file_exists(src + "/input.txt")) continue;
    SCOPED_TRACE(name);
    scratch_dir dir;
    for (const char* f : {"input.txt", "elements_race", "county_names"})
      write_file(dir.file(f), read_file(src + "/" + f));
    check_tables(dir.path, count_data_file(read_file(src + "/input.txt"), {2025, 3, 7}), case_clock);
    ++checked;
  }
  EXPECT_GE(checked, 1);
}

INSTANTIATE_TEST_SUITE_P(, CountingModelOnCases, ::testing::Values(find_cases_skip_reason()), skip_reason_name());

}  // namespace
