// libFuzzer target: one whole run of the program on fuzzed files.
//
// The fuzz input is cut at the separator "\n~~~~\n" into up to three parts:
//
//   input data file  SEP  elements_race  SEP  county_names
//
// A part that is not there (fewer separators) is a reference file that does
// not exist. The parts are written into a fresh folder, the run is made there
// with the three names on its standard input, and the harness then checks
// what it can tell without the program:
//
// - the exit status, the console messages and which report files exist;
// - every "Total:" line of a report shows the number of records of its
//   section, counted here from the data file by the line and section rules,
//   and a report holds one Total line per element section and race summary;
// - no other file appears, and the input files are unchanged.
//
// A failed check prints what was wrong and aborts, so that libFuzzer keeps
// the input.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"

namespace {

constexpr std::string_view separator = "\n~~~~\n";
constexpr const char* data_name = "input_data";
constexpr const char* elements_name = "elements_race";
constexpr const char* counties_name = "county_names";
constexpr const char* fc_name = "fc_report";
constexpr const char* ad_name = "ad_report";
constexpr const char* answers = "input_data\nfc_report\nad_report\n";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "\nmorvel-fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void check(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

// ---- the harness's own reading of the data file ---------------------------

// One line's text: the line feed, a carriage return right before it (or at
// the end of a last line without a line feed) are not part of it, and the
// text ends at its first NUL byte.
std::vector<std::string_view> split_lines(std::string_view data) {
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
int flags_set(std::string_view line, size_t start) {
  int n = 0;
  for (size_t i = start; i < start + 6 && i < line.size(); ++i) n += line[i] == '1';
  return n;
}

expected_run count_sections(const std::vector<std::string_view>& lines) {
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
  // Examines the line last read first, as the section search does.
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

// ---- files -----------------------------------------------------------------

bool write_whole(const std::string& path, std::string_view content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0;
}

bool read_whole(const std::string& path, std::string* content) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  content->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    content->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string scratch_base() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// ---- the checks on a report --------------------------------------------------

// Every "Total:" line shows `records`, and there are `sections` of them.
void check_report_totals(const std::string& report, const char* name, long records,
                         int sections) {
  int totals = 0;
  size_t at = 0;
  while (at <= report.size()) {
    size_t nl = report.find('\n', at);
    size_t end = nl == std::string::npos ? report.size() : nl;
    std::string_view line(report.data() + at, end - at);
    if (line.substr(0, 6) == "Total:") {
      ++totals;
      size_t i = 6;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      std::string_view digits = line.substr(i);
      bool numeric = !digits.empty() &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      check(numeric, std::string(name) + ": Total line without a count: " + std::string(line));
      check(std::stol(std::string(digits)) == records,
            std::string(name) + ": Total " + std::string(digits) + " where the section has " +
                std::to_string(records) + " records");
    }
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  check(totals == sections, std::string(name) + ": " + std::to_string(totals) +
                                " Total lines where " + std::to_string(sections) + " were expected");
}

struct captured_stream {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* file = nullptr;
  captured_stream() { file = open_memstream(&data, &size); }
  std::string text() {
    std::fflush(file);
    return std::string(data, size);
  }
  ~captured_stream() {
    if (file) std::fclose(file);
    std::free(data);
  }
};

// Element sections of each report (county, code, flag, date, value, amount).
constexpr int fc_element_sections = 78;
constexpr int ad_element_sections = 49;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(bytes), size);
  std::vector<std::string_view> parts;
  for (;;) {
    size_t sep = parts.size() < 2 ? input.find(separator) : std::string_view::npos;
    if (sep == std::string_view::npos) {
      parts.push_back(input);
      break;
    }
    parts.push_back(input.substr(0, sep));
    input.remove_prefix(sep + separator.size());
  }
  const bool have_elements = parts.size() > 1, have_counties = parts.size() > 2;

  std::string folder = scratch_base() + "/morvel-fuzz-XXXXXX";
  check(mkdtemp(folder.data()) != nullptr, "cannot make a scratch folder");
  auto path = [&](const char* name) { return folder + "/" + name; };
  check(write_whole(path(data_name), parts[0]), "cannot write the data file");
  if (have_elements) check(write_whole(path(elements_name), parts[1]), "cannot write elements_race");
  if (have_counties) check(write_whole(path(counties_name), parts[2]), "cannot write county_names");

  int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(home >= 0 && chdir(folder.c_str()) == 0, "cannot enter the scratch folder");
  std::FILE* in = fmemopen(const_cast<char*>(answers), std::strlen(answers), "r");
  captured_stream out, err;
  check(in && out.file && err.file, "cannot open the console streams");
  int status = run_morvel(in, out.file, err.file);
  std::fclose(in);
  check(fchdir(home) == 0, "cannot go back to the working folder");
  close(home);

  // What the run should have done.
  const expected_run expected = count_sections(split_lines(parts[0]));
  const bool references = have_elements && have_counties;
  const std::string out_text = out.text(), err_text = err.text();
  std::vector<std::string> wanted = {data_name};
  if (have_elements) wanted.push_back(elements_name);
  if (have_counties) wanted.push_back(counties_name);

  if (!expected.any_marker) {
    check(status == -1, "no section marker, status " + std::to_string(status));
    check(err_text == "\nNo Delimiters found in the Input file input_data.\nTerminating program.\n",
          "no section marker, standard error: " + err_text);
  } else if (!references) {
    // The first report stops at its first element section.
    const char* missing = have_elements ? counties_name : elements_name;
    const std::string message = std::string("\nUnable to open Input file ") + missing +
                                ".\nTerminating program.\n";
    check(status == -1, "missing reference file, status " + std::to_string(status));
    check(out_text.size() >= message.size() &&
              out_text.compare(out_text.size() - message.size(), message.size(), message) == 0,
          "missing reference file, standard output: " + out_text);
    // Only the first report is created, and it holds no element section.
    const char* first = expected.first_kind == 'F' ? fc_name : ad_name;
    std::string first_report;
    check(read_whole(path(first), &first_report), "missing reference file, no report created");
    wanted.push_back(first);
    check_report_totals(first_report, first, 0, 0);
  } else {
    check(status == 0, "status " + std::to_string(status) + ", standard error: " + err_text);
    check(err_text.empty(), "standard error: " + err_text);
    std::string report;
    if (expected.fc.ran) {
      check(read_whole(path(fc_name), &report), "the foster care report was not created");
      check_report_totals(report, fc_name, expected.fc.records,
                          fc_element_sections + expected.fc.summaries);
      wanted.push_back(fc_name);
    }
    if (expected.ad.ran) {
      check(read_whole(path(ad_name), &report), "the adoption report was not created");
      check_report_totals(report, ad_name, expected.ad.records,
                          ad_element_sections + expected.ad.summaries);
      wanted.push_back(ad_name);
    }
  }

  std::sort(wanted.begin(), wanted.end());
  std::vector<std::string> found = list_folder(folder);
  if (found != wanted) {
    std::string list;
    for (const std::string& f : found) list += " " + f;
    fail("the folder holds" + list);
  }
  std::string content;
  check(read_whole(path(data_name), &content) && content == parts[0], "the data file changed");
  if (have_elements)
    check(read_whole(path(elements_name), &content) && content == parts[1], "elements_race changed");
  if (have_counties)
    check(read_whole(path(counties_name), &content) && content == parts[2], "county_names changed");

  for (const std::string& f : found) unlink((folder + "/" + f).c_str());
  rmdir(folder.c_str());
  return 0;
}
