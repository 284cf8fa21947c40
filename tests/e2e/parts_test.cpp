// The built program counting a section in parts (MORVEL_THREADS forces the
// count, so that even a small file is cut): on a file whose invalid texts
// and codes first appear in every part, with lines ending in CR LF and LF,
// short and long lines, and a section after the last one read, every output
// at 2, 3 and 8 parts is the one-part output byte for byte (the reports
// after their date line, the overview page but for its run date), and the
// invalid rows of the tables come in the order of the counting model. (A
// run that makes a digest, --summary, counts on one thread.)
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/counting_model.h"
#include "support/random_data_file.h"
#include "support/run_support.h"

namespace {

// A section's lines: its marker, the dropped line, its records.
std::string make_section(const char* marker, char kind, int records) {
  std::string text = std::string(marker) + "\r\ndropped line\n";
  const std::vector<std::string> lines = make_fresh_invalid_records(kind, records);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i % 97 == 3) line.resize(40);             // a short line
    if (i % 89 == 7) line += std::string(300, 'z');  // a line past what is kept
    text += line + (i % 2 ? "\r\n" : "\n");
  }
  return text;
}

// The invalid rows of the tables, one report's, as "label value count".
std::vector<std::string> list_invalid_rows(const std::string& tables, const std::string& report) {
  std::vector<std::string> rows;
  const std::vector<std::vector<std::string>> csv = parse_csv(tables);
  for (size_t i = 1; i < csv.size(); ++i)
    if (csv[i].size() == 7 && csv[i][0] == report && csv[i][3] == "invalid")
      rows.push_back(csv[i][1] + " " + csv[i][4] + " " + csv[i][6]);
  return rows;
}

std::vector<std::string> list_invalid_rows(const model_report& report) {
  std::vector<std::string> rows;
  for (const model_section& s : report.sections)
    for (const model_row& r : s.rows)
      if (r.kind == "invalid") rows.push_back(s.label + " " + r.value + " " + std::to_string(r.frequency));
  return rows;
}

model_date find_run_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// An output without its line that holds `mark` (the run's date and time).
std::string drop_line_of(const std::string& text, const std::string& mark) {
  const size_t at = text.find(mark);
  if (at == std::string::npos) return text;
  const size_t start = text.rfind('\n', at), end = text.find('\n', at);
  return text.substr(0, start == std::string::npos ? 0 : start) + (end == std::string::npos ? "" : text.substr(end));
}

struct parts_run {
  std::string fc, ad, tables, overview, out;
};

parts_run run_in_parts(const std::string& data, int parts) {
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), data);
  program_result r = run_program_args(
      dir.path, {"--tables", "tables.csv", "--overview", "overview.html", "input.txt", "fc.txt", "ad.txt"}, "",
      "MORVEL_THREADS=" + std::to_string(parts));
  EXPECT_EQ(r.status, 0) << r.err;
  return {after_date_line(read_file(dir.file("fc.txt"))), after_date_line(read_file(dir.file("ad.txt"))),
          read_file(dir.file("tables.csv")), drop_line_of(read_file(dir.file("overview.html")), "Run date"), r.out + r.err};
}

TEST(SectionParts, EveryOutputIsTheOnePartOutput) {
  const std::string data = "lines before the first marker\n" + make_section("@FOSTER CARE", 'F', 3000) +
                           make_section("$ADOPTION", 'A', 1500) + "#END\n" +
                           make_section("@FOSTER CARE", 'F', 50);
  const parts_run one = run_in_parts(data, 1);
  const model_reports model = count_data_file(data, find_run_date());
  EXPECT_EQ(list_invalid_rows(one.tables, "Foster Care"), list_invalid_rows(model.foster_care));
  EXPECT_EQ(list_invalid_rows(one.tables, "Adoption"), list_invalid_rows(model.adoption));
  EXPECT_GT(list_invalid_rows(model.foster_care).size(), 300u);
  for (int parts : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(parts) + " parts");
    const parts_run many = run_in_parts(data, parts);
    EXPECT_EQ(many.fc, one.fc);
    EXPECT_EQ(many.ad, one.ad);
    EXPECT_EQ(many.tables, one.tables);
    EXPECT_EQ(many.overview, one.overview);
    EXPECT_EQ(many.out, one.out);
  }
}

}  // namespace
