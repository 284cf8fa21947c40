// What the two runs of a fuzz input must do, worked out without the
// program as far as it can be: the harness (morvel_fuzz.cpp) and the
// regression replay test (tests/e2e/fault_test.cpp) both make them with
// check_runs, the one in process, the other with the built program.
//
// A fuzz input is the data file, the separator "\n~~~~\n", elements_race,
// the separator, county_names, then optionally the separator, a rules file,
// the separator and the edits that make the second run's data file from
// the first's. A reference file whose part is not there does not exist; a
// missing rules part is standard_rules, missing edits are made from a hash
// of the input.
//
// The first run asks for its three names at the console and writes every
// extra output but the comparison, the summary among them. The second runs
// on the edited data with the names on its command line, compares with the
// first run's summary and asks for every output: the change table, a
// summary, the page, the tables, the listing and the rules' verdict.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "output/changes.h"
#include "judge/compare.h"
#include "judge/rules.h"
#include "report/header.h"
#include "model/section_model.h"

namespace run_model {

inline constexpr std::string_view separator = "\n~~~~\n";
inline constexpr const char* data_name = "input_data";
inline constexpr const char* elements_name = "elements_race";
inline constexpr const char* counties_name = "county_names";
inline constexpr const char* fc_name = "fc_report";
inline constexpr const char* ad_name = "ad_report";
// What is typed at the three prompts.
inline constexpr const char* answers = "input_data\nfc_report\nad_report\n";
// The extra outputs every run asks for, and the options that ask for them.
inline constexpr const char* list_name = "invalid_list";
inline constexpr const char* tables_name = "tables";
inline constexpr const char* page_name = "overview";
inline constexpr const char* summary_name = "summary";

// The first run's arguments: every extra output that needs no comparison.
inline std::vector<std::string> first_run_args() {
  return {"--invalid-list", list_name, "--tables", tables_name, "--overview", page_name, "--summary", summary_name};
}

// The second run's files.
inline constexpr const char* next_data_name = "next.txt";
inline constexpr const char* rules_name = "rules.csv";
inline constexpr const char* changes_name = "changes";
struct output_names {
  std::string fc, ad, list, tables, page, summary;
};
inline const output_names first_names = {fc_name, ad_name, list_name, tables_name, page_name, summary_name};
// The report names of a run given only next.txt are made from it.
inline const output_names next_names = {"next_fc", "next_ad", "next_list", "next_tables", "next_page", "next_summary"};
inline const output_names next_made_names = {"next-foster-care.txt", "next-adoption.txt", "next_list",
                                             "next_tables",          "next_page",         "next_summary"};

// The rules of an input without a rules part: one of every measure.
inline constexpr const char* standard_rules =
    "report,element,measure,limit,level\n"
    "*,*,invalid,2%,warn\n"
    "*,*,invalid,5%,fail\n"
    "*,*,not reported,10%,warn\n"
    "Adoption,*,invalid count,3,warn\n"
    "Foster Care,3,unnamed counties,1%,warn\n"
    "Foster Care,*,records,min 1,fail\n"
    "*,*,records,max 100000,warn\n"
    "*,*,records change,10%,warn\n"
    "*,*,shift,5pp,warn\n"
    "*,07,shift,0.5pp,fail\n";

// Element sections of each report (county, code, flag, date, value, amount);
// each race summary adds one more.
inline constexpr int fc_element_sections = 78;
inline constexpr int ad_element_sections = 49;

struct fuzz_files {
  std::string_view data, elements, counties, rules, edits;
  bool have_elements = false, have_counties = false, have_rules = false, have_edits = false;
};

inline fuzz_files split_fuzz_input(std::string_view input) {
  fuzz_files f;
  size_t sep = input.find(separator);
  f.data = input.substr(0, sep);
  if (sep == std::string_view::npos) return f;
  input.remove_prefix(sep + separator.size());
  f.have_elements = true;
  sep = input.find(separator);
  f.elements = input.substr(0, sep);
  if (sep == std::string_view::npos) return f;
  f.have_counties = true;
  input.remove_prefix(sep + separator.size());
  sep = input.find(separator);
  f.counties = input.substr(0, sep);
  if (sep == std::string_view::npos) return f;
  input.remove_prefix(sep + separator.size());
  f.have_rules = true;
  sep = input.find(separator);
  f.rules = input.substr(0, sep);
  if (sep == std::string_view::npos) return f;
  f.have_edits = true;
  f.edits = input.substr(sep + separator.size());
  return f;
}

inline std::string rules_text(const fuzz_files& in) {
  return in.have_rules ? std::string(in.rules) : std::string(standard_rules);
}

inline uint64_t hash_text(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The edits of the second run's data: a first byte that chooses how the
// command line is written (see next_run_args), then six bytes an edit: what
// it does, the line (two bytes, little-endian, modulo the lines there are),
// the column (two bytes, modulo the line's length and one) and a byte. An
// input without edits has two made from a hash of the whole input.
inline std::string edit_bytes(const fuzz_files& in) {
  if (in.have_edits) return std::string(in.edits);
  uint64_t h = hash_text(in.data) ^ hash_text(in.elements) * 31 ^ hash_text(in.counties) * 17;
  std::string bytes;
  for (int i = 0; i < 13; ++i) {
    bytes += static_cast<char>(h & 0xff);
    h = h >> 8 | h << 56;
    if (i % 4 == 3) h *= 0x9e3779b97f4a7c15ull;
  }
  return bytes;
}

// The lines of a text, each with its line end.
inline std::vector<std::string> split_kept_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    lines.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// The second run's data file: the first's with the edits made, at most 64.
inline std::string edit_data(const fuzz_files& in) {
  const std::string bytes = edit_bytes(in);
  std::vector<std::string> lines = split_kept_lines(in.data);
  auto body_size = [](const std::string& line) {
    size_t n = line.size();
    if (n > 0 && line[n - 1] == '\n') --n;
    if (n > 0 && line[n - 1] == '\r') --n;
    return n;
  };
  for (size_t i = 1, made = 0; i + 6 <= bytes.size() && made < 64; i += 6, ++made) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    if (lines.empty()) lines.emplace_back();
    const size_t at = (byte(1) | byte(2) << 8) % lines.size();
    std::string& line = lines[at];
    const size_t body = body_size(line);
    const size_t column = (byte(3) | byte(4) << 8) % (body + 1);
    const char value = static_cast<char>(byte(5));
    switch (byte(0) % 7) {
      case 0:  // a byte changed, or added at the end of the line
        if (column < body)
          line[column] = value;
        else
          line.insert(body, 1, value);
        break;
      case 1:  // a byte put in
        line.insert(column, 1, value);
        break;
      case 2:  // the line dropped
        lines.erase(lines.begin() + static_cast<long>(at));
        break;
      case 3:  // the line given twice
        lines.insert(lines.begin() + static_cast<long>(at), line);
        break;
      case 4:  // the line and the next change places
        if (at + 1 < lines.size()) std::swap(lines[at], lines[at + 1]);
        break;
      case 5:  // the line cut short, its line end kept
        line.erase(column, body - column);
        break;
      default:  // a digit changed, so that a count moves between rows
        if (column < body) line[column] = static_cast<char>('0' + value % 10);
        break;
    }
  }
  std::string data;
  for (const std::string& line : lines) data += line;
  return data;
}

// The second run's command line, written in one of the ways the first edit
// byte chooses: "--name=value" or "--name value", the options in order or
// reversed, the names before the options or after them (after "--" or
// not), --verbose or not, --no-pause or not, all three names or the input's
// alone.
struct next_run {
  std::vector<std::string> args;
  const output_names* names = &next_names;
};
inline next_run next_run_args(const fuzz_files& in, bool with_rules) {
  const std::string bytes = edit_bytes(in);
  const unsigned style = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
  next_run run;
  const bool made = style & 64;
  run.names = made ? &next_made_names : &next_names;
  const output_names& n = *run.names;
  std::vector<std::pair<std::string, std::string>> options = {
      {"--compare", summary_name}, {"--changes", changes_name}, {"--summary", n.summary},
      {"--overview", n.page},      {"--tables", n.tables},      {"--invalid-list", n.list},
  };
  if (with_rules) options.emplace_back("--rules", rules_name);
  if (style & 2) std::reverse(options.begin(), options.end());
  std::vector<std::string> words;
  for (const auto& [name, value] : options) {
    if (style & 1) {
      words.push_back(name + "=" + value);
    } else {
      words.push_back(name);
      words.push_back(value);
    }
  }
  if (style & 16) words.emplace_back("--verbose");
  if (style & 32) words.insert(words.begin(), "--no-pause");
  std::vector<std::string> names = {next_data_name};
  if (!made) names.insert(names.end(), {n.fc, n.ad});
  if (style & 4) {
    run.args = names;
    run.args.insert(run.args.end(), words.begin(), words.end());
  } else {
    run.args = words;
    if (style & 8) run.args.emplace_back("--");
    run.args.insert(run.args.end(), names.begin(), names.end());
  }
  return run;
}

// The texts of the data file's lines: a line feed, a carriage return right
// before it (or at the end of a last line without a line feed) are not part
// of a line, and a line's text ends at its first NUL byte.
inline std::vector<std::string_view> split_lines(std::string_view data) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < data.size()) {
    size_t nl = data.find('\n', at);
    size_t end = nl == std::string_view::npos ? data.size() : nl;
    std::string_view line = data.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t nul = line.find('\0');
    if (nul != std::string_view::npos) line = line.substr(0, nul);
    lines.push_back(line);
    at = nl == std::string_view::npos ? data.size() : nl + 1;
  }
  return lines;
}

struct section_count {
  bool ran = false;
  long records = 0;
  int summaries = 0;  // race fields in which some record set two or more flags
};

struct expected_run {
  bool any_marker = false;
  char first_kind = 0;  // 'F' or 'A': the section reported first
  section_count fc, ad;
};

// Number of '1' flags among the six positions of a race field at `start`;
// positions past the end of the line are not set.
inline int flags_set(std::string_view line, size_t start) {
  int n = 0;
  for (size_t i = start; i < start + 6 && i < line.size(); ++i) n += line[i] == '1';
  return n;
}

// The sections a run reports, when every pass gets its report file and its
// reference files: the search examines the line last read before reading
// on, a section is its marker, one dropped line and the lines up to one
// beginning with "$", "#" or "%", and only the other kind is looked for
// after the first section.
inline expected_run count_sections(const std::vector<std::string_view>& lines) {
  expected_run run;
  long current = -1;  // index of the line last read; -1 before the first read
  auto read = [&] {
    if (current + 1 >= static_cast<long>(lines.size())) return false;
    ++current;
    return true;
  };
  auto first_char = [&]() -> int {
    if (current < 0 || lines[current].empty()) return -1;
    return static_cast<unsigned char>(lines[current][0]);
  };
  auto find_marker = [&]() -> int {
    for (;;) {
      if (first_char() == '@') return 1;
      if (first_char() == '$') return 2;
      if (!read()) return 0;
    }
  };
  auto pass = [&](char kind) {
    section_count& s = kind == 'F' ? run.fc : run.ad;
    const size_t race_starts[2][3] = {{42, 154, 161}, {28, 84, 91}};
    const size_t* starts = race_starts[kind == 'F' ? 0 : 1];
    bool two_or_more[3] = {false, false, false};
    s.ran = true;
    if (read()) {  // the dropped line
      while (read()) {
        int c = first_char();
        if (c == '$' || c == '#' || c == '%') break;
        ++s.records;
        for (int g = 0; g < 3; ++g)
          if (flags_set(lines[current], starts[g]) >= 2) two_or_more[g] = true;
      }
    }
    s.summaries = two_or_more[0] + two_or_more[1] + two_or_more[2];
  };

  int kind = find_marker();
  if (kind == 0) return run;
  run.any_marker = true;
  run.first_kind = kind == 1 ? 'F' : 'A';
  pass(run.first_kind);
  int next = find_marker();
  if (kind == 1 && next == 2) pass('A');
  if (kind == 2 && next == 1) pass('F');
  return run;
}

// Empty when every "Total:" line of the report shows `records` and there
// are `sections` of them; otherwise what is wrong.
inline std::string totals_problem(std::string_view report, const char* name, long records,
                                  int sections) {
  int totals = 0;
  size_t at = 0;
  for (;;) {
    size_t nl = report.find('\n', at);
    std::string_view line = report.substr(at, nl == std::string_view::npos ? nl : nl - at);
    if (line.substr(0, 6) == "Total:") {
      ++totals;
      size_t i = 6;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      std::string digits(line.substr(i));
      bool numeric = !digits.empty() && digits.size() < 16 &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!numeric) return std::string(name) + ": Total line without a count: " + std::string(line);
      if (std::stol(digits) != records)
        return std::string(name) + ": Total " + digits + " where the section has " +
               std::to_string(records) + " records";
    }
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  if (totals != sections)
    return std::string(name) + ": " + std::to_string(totals) + " Total lines where " +
           std::to_string(sections) + " were expected";
  return {};
}

inline bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The rows of a CSV text (a quoted field may hold commas, line feeds and
// doubled quotes); false when it is not well formed or its last row has no
// line end.
inline bool parse_csv(std::string_view text, std::vector<std::vector<std::string>>* rows) {
  std::vector<std::string> row;
  size_t i = 0;
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      for (++i;;) {
        size_t quote = text.find('"', i);
        if (quote == std::string_view::npos) return false;
        field.append(text.substr(i, quote - i));
        i = quote + 1;
        if (i >= text.size() || text[i] != '"') break;
        field += '"';
        ++i;
      }
      if (i < text.size() && text[i] != ',' && text[i] != '\n') return false;
    } else {
      size_t end = text.find_first_of(",\n", i);
      if (end == std::string_view::npos) return false;
      field.assign(text.substr(i, end - i));
      i = end;
    }
    if (i >= text.size()) return false;
    row.push_back(std::move(field));
    if (text[i++] == '\n') {
      rows->push_back(std::move(row));
      row.clear();
    }
  }
  return true;
}

// Empty when the extra outputs of a run that succeeded are whole: the
// listing and the tables well-formed CSV with their header rows, the tables
// with a total row showing the section's records for every section, the
// listing with as many rows for each element as the tables count invalid
// values, and the page a whole HTML page; otherwise what is wrong.
inline std::string extra_outputs_problem(const std::map<std::string, std::string>& files,
                                         const section_count& fc, const section_count& ad,
                                         const output_names& names = first_names) {
  for (const std::string* name : {&names.list, &names.tables, &names.page})
    if (!files.count(*name)) return *name + " was not created";
  const std::string& page = files.at(names.page);
  if (page.rfind("<!DOCTYPE html>", 0) != 0 || !ends_with(page, "</html>\n")) return "the page is not whole";

  std::vector<std::vector<std::string>> listing, tables;
  if (!parse_csv(files.at(names.list), &listing) || listing.empty() ||
      listing[0] != std::vector<std::string>{"report", "line", "element", "title", "text", "reason"})
    return "the listing is not CSV with its header";
  if (!parse_csv(files.at(names.tables), &tables) || tables.empty() ||
      tables[0] != std::vector<std::string>{"report", "element", "title", "row", "value", "label", "frequency"})
    return "the tables are not CSV with their header";

  std::map<std::string, long> listed, invalid;  // by "report,element"
  for (size_t r = 1; r < listing.size(); ++r) {
    if (listing[r].size() != 6) return "a listing row of " + std::to_string(listing[r].size()) + " fields";
    ++listed[listing[r][0] + "," + listing[r][2]];
  }
  int totals[2] = {0, 0};
  for (size_t r = 1; r < tables.size(); ++r) {
    const std::vector<std::string>& row = tables[r];
    if (row.size() != 7) return "a tables row of " + std::to_string(row.size()) + " fields";
    const bool foster_care = row[0] == "Foster Care";
    if (!foster_care && row[0] != "Adoption") return "a tables row of report " + row[0];
    const section_count& s = foster_care ? fc : ad;
    if (!s.ran) return "tables rows of a report that was not written";
    const std::string& frequency = row[6];
    if (frequency.empty() || frequency.size() > 15 ||
        !std::all_of(frequency.begin(), frequency.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      if (row[3] == "mean" || row[3] == "median") continue;
      return "a tables row without a count: " + row[3];
    }
    if (row[3] == "total") {
      ++totals[foster_care ? 0 : 1];
      if (std::stol(frequency) != s.records)
        return "tables: total " + frequency + " where the section has " + std::to_string(s.records) + " records";
    }
    if (row[3] == "invalid") invalid[row[0] + "," + row[1]] += std::stol(frequency);
  }
  for (int k = 0; k < 2; ++k) {
    const section_count& s = k == 0 ? fc : ad;
    int sections = s.ran ? (k == 0 ? fc_element_sections : ad_element_sections) + s.summaries : 0;
    if (totals[k] != sections)
      return "tables: " + std::to_string(totals[k]) + " total rows where " + std::to_string(sections) +
             " were expected";
  }
  if (listed != invalid) {
    for (const auto* counts : {&listed, &invalid})
      for (const auto& entry : *counts) {
        long rows = listed.count(entry.first) ? listed.at(entry.first) : 0;
        long values = invalid.count(entry.first) ? invalid.at(entry.first) : 0;
        if (rows != values)
          return "the listing holds " + std::to_string(rows) + " rows of " + entry.first + " where the tables count " +
                 std::to_string(values) + " invalid values";
      }
  }
  return {};
}

// Empty when the folder holds every file of `unchanged` as it was, and
// otherwise only files named in `outputs`; otherwise what is wrong.
inline std::string files_problem(const std::map<std::string, std::string>& files,
                                 const std::map<std::string, std::string>& unchanged,
                                 const std::vector<std::string>& outputs) {
  for (const auto& [name, content] : files) {
    auto kept = unchanged.find(name);
    if (kept != unchanged.end()) {
      if (kept->second != content) return name + " changed";
    } else if (std::find(outputs.begin(), outputs.end(), name) == outputs.end()) {
      return "the run left a file " + name;
    }
  }
  for (const auto& [name, content] : unchanged)
    if (!files.count(name)) return name + " disappeared";
  return {};
}

// What a run left: its exit status, console output and every file of its
// folder.
struct run_outcome {
  int status = 0;  // as the shell sees it: 0 .. 255 (a failed run's -1 is 255)
  std::string out, err;
  std::map<std::string, std::string> files;
};

// Empty when the summary `name` of a run that succeeded reads back, holds
// a report for each section that ran with its records and sections, and
// none other; otherwise what is wrong. The summary read goes to *read.
inline std::string summary_problem(const std::map<std::string, std::string>& files, const std::string& name,
                                   const expected_run& expected, kept_summary* read) {
  auto file = files.find(name);
  if (file == files.end()) return name + " was not created";
  std::string why;
  if (!read_summary_text(file->second, read, &why)) return name + " does not read back: " + why;
  size_t reports = 0;
  for (char kind : {'F', 'A'}) {
    const section_count& s = kind == 'F' ? expected.fc : expected.ad;
    if (!s.ran) continue;
    ++reports;
    const report_model* found = nullptr;
    for (const report_model& r : read->reports)
      if (r.kind == kind) found = &r;
    if (!found) return name + ": no report " + kind;
    if (found->records != s.records)
      return name + ": report " + kind + " of " + std::to_string(found->records) + " records where the section has " +
             std::to_string(s.records);
    const size_t sections =
        static_cast<size_t>((kind == 'F' ? fc_element_sections : ad_element_sections) + s.summaries);
    if (found->sections.size() != sections)
      return name + ": report " + kind + " of " + std::to_string(found->sections.size()) + " sections where " +
             std::to_string(sections) + " were expected";
  }
  if (read->reports.size() != reports) return name + ": " + std::to_string(read->reports.size()) + " reports";
  return {};
}

// Empty when the tables and the summary of one run (read back) hold the
// same figures: for each section its value, band and summary rows with
// their counts, its not reported, invalid, reported and total counts;
// otherwise the first that differs.
inline std::string tables_summary_problem(const std::string& tables_text, const kept_summary& summary) {
  std::vector<std::vector<std::string>> tables;
  if (!parse_csv(tables_text, &tables)) return "the tables are not CSV";
  using key = std::tuple<std::string, std::string, std::string, std::string>;  // report, element, row, value
  std::map<key, long long> in_tables, in_summary;
  for (size_t r = 1; r < tables.size(); ++r) {
    const std::vector<std::string>& row = tables[r];
    if (row.size() != 7 || row[3] == "mean" || row[3] == "median") continue;
    const bool counted = row[3] == "not reported" || row[3] == "invalid";
    const std::string value = counted || row[3] == "reported" || row[3] == "total" ? std::string() : row[4];
    long long& count = in_tables[key(row[0], row[1], row[3], value)];
    const long long frequency = std::stoll(row[6]);
    count = counted ? count + frequency : frequency;
  }
  for (const report_model& r : summary.reports) {
    const std::string title = report_title(r.kind);
    for (const section_model& s : r.sections) {
      for (const kept_row& row : s.value_rows)
        in_summary[key(title, s.label, std::string(table_row_name(row.kind)), row.value)] = row.count;
      in_summary[key(title, s.label, "not reported", "")] = s.not_reported;
      if (s.invalid > 0 || in_tables.count(key(title, s.label, "invalid", "")))
        in_summary[key(title, s.label, "invalid", "")] = s.invalid;
      in_summary[key(title, s.label, "reported", "")] = s.reported;
      in_summary[key(title, s.label, "total", "")] = s.total;
    }
  }
  if (in_tables == in_summary) return {};
  for (const auto* side : {&in_tables, &in_summary})
    for (const auto& [k, count] : *side) {
      const auto* other = side == &in_tables ? &in_summary : &in_tables;
      auto found = other->find(k);
      if (found == other->end() || found->second != count)
        return "tables and summary differ at " + std::get<0>(k) + " " + std::get<1>(k) + " " + std::get<2>(k) + " '" +
               std::get<3>(k) + "': " + std::to_string(count) + " against " +
               (found == other->end() ? std::string("none") : std::to_string(found->second));
    }
  return {};
}

// Empty when the first run, asked for every extra output but the
// comparison, did what the fuzz input asks for; otherwise what is wrong.
// The summary it wrote, read back, goes to *summary when it is given.
inline std::string check_run(const fuzz_files& in, const run_outcome& run, kept_summary* summary = nullptr) {
  const expected_run expected = count_sections(split_lines(in.data));
  std::map<std::string, std::string> unchanged = {{data_name, std::string(in.data)}};
  if (in.have_elements) unchanged[elements_name] = std::string(in.elements);
  if (in.have_counties) unchanged[counties_name] = std::string(in.counties);
  std::vector<std::string> outputs;
  const std::string status = "status " + std::to_string(run.status);

  if (!expected.any_marker) {
    if (run.status != 255) return "no section marker, but " + status;
    if (run.err != "\nNo Delimiters found in the Input file input_data.\nTerminating program.\n")
      return "no section marker, standard error: " + run.err;
  } else if (!in.have_elements || !in.have_counties) {
    // The first pass stops at its first element section; a report that is
    // not complete is never put under its name, so no report is left.
    const char* missing = in.have_elements ? counties_name : elements_name;
    if (run.status != 255) return std::string("no ") + missing + ", but " + status;
    if (!ends_with(run.out, std::string("\nUnable to open Input file ") + missing + ".\nTerminating program.\n"))
      return std::string("no ") + missing + ", standard output: " + run.out;
    if (!run.err.empty()) return std::string("no ") + missing + ", standard error: " + run.err;
  } else {
    if (run.status != 0) return status + ", standard error: " + run.err;
    if (!run.err.empty()) return "standard error: " + run.err;
    for (char kind : {'F', 'A'}) {
      const section_count& s = kind == 'F' ? expected.fc : expected.ad;
      if (!s.ran) continue;
      const char* name = kind == 'F' ? fc_name : ad_name;
      auto report = run.files.find(name);
      if (report == run.files.end()) return std::string(name) + " was not created";
      int sections = (kind == 'F' ? fc_element_sections : ad_element_sections) + s.summaries;
      std::string problem = totals_problem(report->second, name, s.records, sections);
      if (!problem.empty()) return problem;
      outputs.push_back(name);
    }
    std::string problem = extra_outputs_problem(run.files, expected.fc, expected.ad);
    if (!problem.empty()) return problem;
    kept_summary read;
    problem = summary_problem(run.files, summary_name, expected, summary ? summary : &read);
    if (!problem.empty()) return problem;
    problem = tables_summary_problem(run.files.at(tables_name), summary ? *summary : read);
    if (!problem.empty()) return problem;
    outputs.insert(outputs.end(), {list_name, tables_name, page_name, summary_name});
  }
  return files_problem(run.files, unchanged, outputs);
}

inline bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The change table's header row.
inline const std::vector<std::string> changes_header = {"report",     "element",   "title",      "row",
                                                        "value",      "label",     "count_then", "count_now",
                                                        "share_then", "share_now", "change"};

// Empty when the console shows the verdict of the rules last: its closing
// line naming as many failures and warnings as there are "FAIL  " and
// "WARN  " lines, and the status its own (1 when a fail rule is broken);
// otherwise what is wrong.
inline std::string verdict_problem(const std::string& out, int status) {
  const size_t at = out.rfind("\nVerdict: ");
  if (at == std::string::npos) return "no verdict on the console";
  long fails = 0, warnings = 0;
  for (size_t line = 0; line < at;) {
    if (out.compare(line, 6, "FAIL  ") == 0) ++fails;
    if (out.compare(line, 6, "WARN  ") == 0) ++warnings;
    line = out.find('\n', line) + 1;  // at most at + 1: out[at] is a line end
  }
  const char* word = fails > 0 ? "FAIL" : warnings > 0 ? "WARN" : "PASS";
  const std::string start = std::string("\nVerdict: ") + word + " (" + std::to_string(fails) + " failed, " +
                            std::to_string(warnings) + (warnings == 1 ? " warning, " : " warnings, ");
  const std::string line = out.substr(at);
  if (!starts_with(line, start) || !ends_with(line, " held)\n"))
    return "verdict line " + line + " after " + std::to_string(fails) + " FAIL and " + std::to_string(warnings) +
           " WARN lines";
  const std::string held = line.substr(start.size(), line.size() - start.size() - 7);
  if (held.empty() || held.size() > 9 ||
      !std::all_of(held.begin(), held.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "verdict line " + line;
  if (status != (fails > 0 ? 1 : 0)) return "status " + std::to_string(status) + " after the verdict " + word;
  return {};
}

// Empty when the second run's summary (its JSON text) names the summary it
// was compared with, gives each report's earlier period and each section's
// shift as the change table rounds it, and, with rules, the verdict the
// console closed with; otherwise what is wrong.
inline std::string compared_summary_problem(const std::string& text, const kept_summary& then,
                                            const summary_comparison& comparison, bool with_rules,
                                            const std::string& out) {
  using json = nlohmann::json;
  const json summary = json::parse(text, nullptr, false);
  if (summary.is_discarded() || !summary.is_object()) return "the second summary is not JSON";
  const json& previous = summary.value("previous", json());
  if (!previous.is_object() || previous.value("run_date", json()) != then.run_date ||
      previous.value("input", json()) != json{{"name", then.input_name}, {"sha256", then.input_sha256}})
    return "the second summary names another previous summary: " + previous.dump();
  for (const json& report : summary.at("reports")) {
    const std::string title = report.value("report", "");
    const char kind = title == "Foster Care" ? 'F' : 'A';
    const report_change* compared = find_report_change(comparison, kind);
    if (!compared) return "the second summary's report " + title + " is not compared";
    const json period = compared->where == presence::both ? json(compared->report_period_then) : json(nullptr);
    if (report.value("previous_report_period", json("missing")) != period)
      return title + ": previous_report_period " + report.value("previous_report_period", json("missing")).dump();
    for (const json& section : report.at("sections")) {
      const std::string label = section.value("label", "");
      const section_change* c = find_section_change(*compared, label, section.value("kind", "") == "race summary");
      const json& shift = section.value("shift", json("missing"));
      if (!c || !c->has_shift) {
        if (!shift.is_null()) return title + " " + label + ": a shift " + shift.dump() + " without one";
        continue;
      }
      if (!shift.is_number()) return title + " " + label + ": shift " + shift.dump();
      char shown[64];
      std::snprintf(shown, sizeof shown, "%.2f", shift.get<double>());
      if (format_share(c->shift) != shown)
        return title + " " + label + ": shift " + shown + " where the change table shows " + format_share(c->shift);
    }
  }
  const json& rules = summary.value("rules", json());
  if (!with_rules) return rules.is_null() ? std::string() : "rules in the summary of a run without them";
  if (!rules.is_object()) return "no rules in the summary";
  const std::string line = "Verdict: " + rules.value("verdict", std::string()) + " (" +
                           std::to_string(rules.value("failed", -1)) + " failed, " +
                           std::to_string(rules.value("warnings", -1)) +
                           (rules.value("warnings", -1) == 1 ? " warning, " : " warnings, ") +
                           std::to_string(rules.value("held", -1)) + " held)\n";
  if (!ends_with(out, "\n" + line)) return "the summary's verdict " + line + " is not the console's";
  return {};
}

// Empty when the second run did what its edited data, the first run's
// summary and its rules ask for; otherwise what is wrong. A run that fails
// leaves no output; one that succeeds leaves every one, the change table
// the comparison of the two summaries as read back.
inline std::string check_next_run(const fuzz_files& in, const std::string& next_data, bool with_rules,
                                  const output_names& names, const run_outcome& first, const kept_summary& then,
                                  const run_outcome& run) {
  std::map<std::string, std::string> unchanged = first.files;
  unchanged[next_data_name] = next_data;
  unchanged[rules_name] = rules_text(in);
  const expected_run expected = count_sections(split_lines(next_data));
  const std::string status = "status " + std::to_string(run.status);
  const std::string failed = "\nTerminating program.\n";

  if (!first.files.count(summary_name)) {
    if (run.status != 255) return "no summary to compare with, but " + status;
    if (run.err != "\nUnable to read previous summary summary: cannot be opened." + failed)
      return "no summary to compare with, standard error: " + run.err;
    return files_problem(run.files, unchanged, {});
  }
  if (!expected.any_marker) {
    if (run.status != 255) return "no section marker, but " + status;
    if (run.err != std::string("\nNo Delimiters found in the Input file ") + next_data_name + "." + failed)
      return "no section marker, standard error: " + run.err;
    return files_problem(run.files, unchanged, {});
  }
  if (run.status == 255 && starts_with(run.err, "\nUnable to read previous summary summary: state ") &&
      ends_with(run.err, " as this input's." + failed)) {
    // The state is checked at the input's first record, before the report
    // of its section is put in place. When the first section holds no
    // records that record is the second section's, and the first report is
    // in place by then.
    const section_count& first_section = expected.first_kind == 'F' ? expected.fc : expected.ad;
    const section_count& second_section = expected.first_kind == 'F' ? expected.ad : expected.fc;
    if (first_section.records == 0 && second_section.records == 0)
      return "a state compared in sections without records";
    if (first_section.records > 0) return files_problem(run.files, unchanged, {});
    const std::string& kept = expected.first_kind == 'F' ? names.fc : names.ad;
    auto report = run.files.find(kept);
    if (report == run.files.end()) return "the state of the second section refused, but no first report";
    const int sections = expected.first_kind == 'F' ? fc_element_sections : ad_element_sections;
    const std::string problem = totals_problem(report->second, kept.c_str(), 0, sections);
    if (!problem.empty()) return problem;
    return files_problem(run.files, unchanged, {kept});
  }
  if (run.status != 0 && !(with_rules && run.status == 1)) return status + ", standard error: " + run.err;
  if (!run.err.empty()) return "standard error: " + run.err;

  std::vector<std::string> outputs;
  for (char kind : {'F', 'A'}) {
    const section_count& s = kind == 'F' ? expected.fc : expected.ad;
    if (!s.ran) continue;
    const std::string& name = kind == 'F' ? names.fc : names.ad;
    auto report = run.files.find(name);
    if (report == run.files.end()) return name + " was not created";
    const int sections = (kind == 'F' ? fc_element_sections : ad_element_sections) + s.summaries;
    std::string problem = totals_problem(report->second, name.c_str(), s.records, sections);
    if (!problem.empty()) return problem;
    outputs.push_back(name);
  }
  std::string problem = extra_outputs_problem(run.files, expected.fc, expected.ad, names);
  if (!problem.empty()) return problem;
  kept_summary now;
  problem = summary_problem(run.files, names.summary, expected, &now);
  if (!problem.empty()) return problem;
  problem = tables_summary_problem(run.files.at(names.tables), now);
  if (!problem.empty()) return problem;

  auto changes = run.files.find(changes_name);
  if (changes == run.files.end()) return std::string(changes_name) + " was not created";
  std::vector<std::vector<std::string>> rows;
  if (!parse_csv(changes->second, &rows) || rows.empty() || rows[0] != changes_header)
    return "the change table is not CSV with its header";
  for (size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() != changes_header.size())
      return "a change table row of " + std::to_string(rows[r].size()) + " fields";
  const summary_comparison comparison = compare_summaries(then, now);
  if (changes->second != build_changes_text(comparison))
    return "the change table is not the comparison of the two summaries as read back";
  problem = compared_summary_problem(run.files.at(names.summary), then, comparison, with_rules, run.out);
  if (!problem.empty()) return problem;

  if (with_rules) {
    problem = verdict_problem(run.out, run.status);
    if (!problem.empty()) return problem;
  } else if (run.out.find("\nVerdict: ") != std::string::npos) {
    return "a verdict without rules";
  }
  outputs.insert(outputs.end(), {names.list, names.tables, names.page, names.summary, changes_name});
  return files_problem(run.files, unchanged, outputs);
}

// Makes a run in the scratch folder with these arguments and this console
// input, and returns what it left there.
using program_runner = std::function<run_outcome(const std::vector<std::string>& args, const std::string& console)>;
// Writes a file of the scratch folder.
using file_writer = std::function<void(const std::string& name, const std::string& content)>;

inline bool is_plain_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// Makes both runs of a fuzz input in a folder that holds its data and
// reference files, and judges them: empty when both did what they should,
// otherwise what is wrong. A rules file that parse_rules_text refuses must
// be refused by the command line as well, with the same message and nothing
// written; the second run is then made without it.
inline std::string check_runs(const fuzz_files& in, const program_runner& run, const file_writer& write) {
  const run_outcome first = run(first_run_args(), answers);
  kept_summary first_summary;
  std::string problem = check_run(in, first, &first_summary);
  if (!problem.empty()) return "first run: " + problem;

  const std::string next_data = edit_data(in);
  const std::string rules = rules_text(in);
  write(next_data_name, next_data);
  write(rules_name, rules);
  std::map<std::string, std::string> before = first.files;
  before[next_data_name] = next_data;
  before[rules_name] = rules;

  rule_set parsed;
  std::string refusal;
  const bool with_rules = parse_rules_text(rules, rules_name, true, &parsed, &refusal);
  if (!with_rules) {
    const run_outcome refused = run(next_run_args(in, true).args, "");
    const std::string expected_err = "morvel-freq: " + refusal + "\nTry 'morvel-freq --help'.\n";
    if (refused.status != 2) return "rules refused (" + refusal + "), but status " + std::to_string(refused.status);
    // The console may show a control character of the message otherwise.
    if (is_plain_text(refusal) ? refused.err != expected_err
                               : !starts_with(refused.err, std::string("morvel-freq: ") + rules_name + ":"))
      return "rules refused (" + refusal + "), standard error: " + refused.err;
    if (!refused.out.empty()) return "rules refused, standard output: " + refused.out;
    problem = files_problem(refused.files, before, {});
    if (!problem.empty()) return "rules refused: " + problem;
  }
  const next_run next = next_run_args(in, with_rules);
  const run_outcome second = run(next.args, "");
  problem = check_next_run(in, next_data, with_rules, *next.names, first, first_summary, second);
  if (!problem.empty()) return "second run: " + problem;
  return {};
}

}  // namespace run_model
