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

// What a run left: its status, console output and every file of its folder.
struct run_outcome {
  int status = 0;  // as run_morvel returns it: 0 or -1
  std::string out, err;
  std::map<std::string, std::string> files;
};

// Empty when the run did what the fuzz input asks for; otherwise what is wrong.
inline std::string check_run(const fuzz_files& in, const run_outcome& run) {
  const expected_run expected = count_sections(split_lines(in.data));
  std::map<std::string, std::string> unchanged = {{data_name, std::string(in.data)}};
  if (in.have_elements) unchanged[elements_name] = std::string(in.elements);
  if (in.have_counties) unchanged[counties_name] = std::string(in.counties);
  std::vector<std::string> reports;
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
      reports.push_back(name);
    }
  }

  for (const auto& [name, content] : run.files) {
    auto kept = unchanged.find(name);
    if (kept != unchanged.end()) {
      if (kept->second != content) return name + " changed";
    } else if (std::find(reports.begin(), reports.end(), name) == reports.end()) {
      return "the run left a file " + name;
    }
  }
  for (const auto& [name, content] : unchanged)
    if (!run.files.count(name)) return name + " disappeared";
  return {};
}

}  // namespace run_model
