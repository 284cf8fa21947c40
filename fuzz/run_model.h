// What a whole run must do with a fuzz input, worked out without the
// program: the harness (morvel_fuzz.cpp) and the regression replay test
// (tests/e2e/fault_test.cpp) both judge a run by check_run.
//
// A fuzz input is the data file, the separator "\n~~~~\n", elements_race,
// the separator and county_names. A part that is not there (fewer
// separators) is a reference file that does not exist.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr const char* extra_options = "--invalid-list invalid_list --tables tables --overview overview";

// Element sections of each report (county, code, flag, date, value, amount);
// each race summary adds one more.
inline constexpr int fc_element_sections = 78;
inline constexpr int ad_element_sections = 49;

struct fuzz_files {
  std::string_view data, elements, counties;
  bool have_elements = false, have_counties = false;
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
  f.counties = input.substr(sep + separator.size());
  return f;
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
                                         const section_count& fc, const section_count& ad) {
  for (const char* name : {list_name, tables_name, page_name})
    if (!files.count(name)) return std::string(name) + " was not created";
  const std::string& page = files.at(page_name);
  if (page.rfind("<!DOCTYPE html>", 0) != 0 || !ends_with(page, "</html>\n")) return "the page is not whole";

  std::vector<std::vector<std::string>> listing, tables;
  if (!parse_csv(files.at(list_name), &listing) || listing.empty() ||
      listing[0] != std::vector<std::string>{"report", "line", "element", "title", "text", "reason"})
    return "the listing is not CSV with its header";
  if (!parse_csv(files.at(tables_name), &tables) || tables.empty() ||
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

// What a run left: its status, console output and every file of its folder.
struct run_outcome {
  int status = 0;  // as run_morvel returns it: 0 or -1
  std::string out, err;
  std::map<std::string, std::string> files;
};

// Empty when the run, asked for every extra output, did what the fuzz input
// asks for; otherwise what is wrong.
inline std::string check_run(const fuzz_files& in, const run_outcome& run) {
  const expected_run expected = count_sections(split_lines(in.data));
  std::map<std::string, std::string> unchanged = {{data_name, std::string(in.data)}};
  if (in.have_elements) unchanged[elements_name] = std::string(in.elements);
  if (in.have_counties) unchanged[counties_name] = std::string(in.counties);
  std::vector<std::string> outputs;
  const std::string status = "status " + std::to_string(run.status);

  if (!expected.any_marker) {
    if (run.status != -1) return "no section marker, but " + status;
    if (run.err != "\nNo Delimiters found in the Input file input_data.\nTerminating program.\n")
      return "no section marker, standard error: " + run.err;
  } else if (!in.have_elements || !in.have_counties) {
    // The first pass stops at its first element section; a report that is
    // not complete is never put under its name, so no report is left.
    const char* missing = in.have_elements ? counties_name : elements_name;
    if (run.status != -1) return std::string("no ") + missing + ", but " + status;
    if (!ends_with(run.out, std::string("\nUnable to open Input file ") + missing +
                                ".\nTerminating program.\n"))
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
    outputs.insert(outputs.end(), {list_name, tables_name, page_name});
  }

  for (const auto& [name, content] : run.files) {
    auto kept = unchanged.find(name);
    if (kept != unchanged.end()) {
      if (kept->second != content) return name + " changed";
    } else if (std::find(outputs.begin(), outputs.end(), name) == outputs.end()) {
      return "the run left a file " + name;
    }
  }
  for (const auto& [name, content] : unchanged)
    if (!run.files.count(name)) return name + " disappeared";
  return {};
}

}  // namespace run_model
