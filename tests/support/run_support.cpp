/*
 * Runs a program through the shell in a scratch folder and hands back what it wrote and how it
 * ended, along with the helpers that prepare its input and take its output apart. The run
 * functions differ only in which binary and which words they pass on; one shared routine carries
 * input and output through hidden files in the folder. Prefixes and suffixes reach the shell as
 * they are, so callers must supply words that are already quoted. The scratch folder lasts as long
 * as its object, and the fixture makes it the working folder for the length of one test.
 */
#include "support/run_support.h"

#include <gtest/gtest.h>

#include "tally/field.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <fstream>
#include <sstream>
#include <stdexcept>

const char case_clock[] = "faketime '2025-03-07 14:05:00'";
const char progress_line[] = "\n\n\n      Processing File...............";
const char progress_line_ended[] = "\n\n\n      Processing File...............\n";

scratch_dir::scratch_dir() {
  // mkdtemp writes the final name over the X's, so this must be a writable array; the name is
  // copied into path before the array goes out of scope.
  char tmpl[] = "/tmp/morvel-test-XXXXXX";
  char* made = mkdtemp(tmpl);
  if (!made) throw std::runtime_error("mkdtemp failed");
  path = made;
}

scratch_dir::~scratch_dir() {
  // Permissions come back first, since rm cannot empty a folder that a test has made unwritable.
  // The path stands in single quotes and so must hold none itself.
  std::string cmd = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) {
  }
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a symbolic link to nothing still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  // readdir gives names in no set order; sorting keeps results comparable between runs.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

program_result run_binary(const std::string& binary, const std::string& dir, const std::string& input,
                          const std::string& prefix, const std::string& suffix) {
  program_result r;
  std::string in = dir + "/.stdin", out = dir + "/.stdout", err = dir + "/.stderr";
  write_file(in, input);
  // The redirections are relative to the folder entered by cd. The suffix comes after them, which
  // is where run_binary_args puts its arguments.
  std::string cmd = "cd '" + dir + "' && " + prefix + " '" + binary + "' < .stdin > .stdout 2> .stderr " + suffix;
  int rc = std::system(cmd.c_str());
  if (rc != -1 && WIFEXITED(rc)) r.status = WEXITSTATUS(rc);
  r.out = read_file(out);
  r.err = read_file(err);
  // list_dir shows dot files too, so these must be gone before a test looks at what the program
  // left behind.
  unlink(in.c_str());
  unlink(out.c_str());
  unlink(err.c_str());
  return r;
}

}  // namespace

program_result run_program(const std::string& dir, const std::string& input,
                           const std::string& prefix, const std::string& suffix) {
  return run_binary(MORVEL_BINARY, dir, input, prefix, suffix);
}

program_result run_binary_args(const std::string& binary, const std::string& dir,
                               const std::vector<std::string>& args, const std::string& input,
                               const std::string& prefix) {
  // Redirections may stand before the arguments of a shell command.
  std::string quoted;
  for (const std::string& arg : args) {
    quoted += " '";
    // A single quote cannot be escaped inside single quotes: close, add an escaped one, reopen.
    // The argument it's becomes 'it'\''s'.
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
  }
  return run_binary(binary, dir, input, prefix, quoted);
}

program_result run_program_args(const std::string& dir, const std::vector<std::string>& args,
                                const std::string& input, const std::string& prefix) {
  return run_binary_args(MORVEL_BINARY, dir, args, input, prefix);
}

std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // in_quotes holds while between quotes; quoted stays set until the field ends, so a second
  // quoted part cannot open after an empty "".
  bool quoted = false, in_quotes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_quotes) {
      // A doubled quote stands for one: "a""b" gives a"b, and the extra step of i passes over the
      // second.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty() && !quoted) {
      in_quotes = quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      quoted = false;
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      quoted = false;
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the last row has no line end";
  return rows;
}

std::string with_faults(const std::string& faults) {
  // The double quotes let the shell keep options already set. Without the added one,
  // AddressSanitizer may refuse to start when another library is loaded ahead of it.
  return "MORVEL_FAULTS='" + faults + "' LD_PRELOAD='" + MORVEL_FAULT_SHIM +
         "' ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"";
}

skip_reason find_dev_full_skip_reason() {
  if (!file_exists("/dev/full")) return {"SkippedNoDevFull", "no /dev/full on this system"};
  return {"Runs", ""};
}

std::string after_date_line(const std::string& report) {
  size_t nl = report.find('\n');
  std::string first = report.substr(0, nl);
  EXPECT_TRUE(std::regex_match(first, std::regex("Date: [01][0-9]/[0-3][0-9]/[0-9]{4} [01][0-9]:[0-5][0-9][AP]M")))
      << first;
  // The rest keeps its leading line end: "Date: ...\nX" gives "\nX".
  return nl == std::string::npos ? std::string() : report.substr(nl);
}

bool faketime_usable() {
  if (MORVEL_WITH_ASAN) return false;
  return std::system("command -v faketime >/dev/null 2>&1") == 0;
}

std::vector<std::string> list_input_folders() {
  std::vector<std::string> folders = {std::string(MORVEL_SOURCE_DIR) + "/tests/data/generated",
                                      std::string(MORVEL_SOURCE_DIR) + "/examples"};
  const std::string shared = MORVEL_SHARED_CASES;
  for (const std::string& name : list_dir(shared))
    if (file_exists(shared + "/" + name + "/input.txt")) folders.push_back(shared + "/" + name);
  return folders;
}

void copy_input_folder(const std::string& folder, const std::string& dir) {
  // A file missing from the folder arrives as an empty one, because read_file returns no text for
  // it.
  for (const char* f : {"input.txt", "elements_race", "county_names"})
    write_file(dir + "/" + f, read_file(folder + "/" + f));
}

void write_reference_files(const std::string& dir) {
  std::string titles;
  for (int n = 1; n <= 66; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "F %02d Title of F %02d\n", n, n);
    titles += line;
  }
  for (int n = 1; n <= 37; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "A %02d Title of A %02d\n", n, n);
    titles += line;
  }
  write_file(dir + "/elements_race", titles);
  write_file(dir + "/county_names",
             "22001 Alder County\n22003 Birch Parish  \n22005 Cedar\n06001 Elsewhere County\n");
}

std::string blank_record(char report_kind) {
  // Any kind other than 'F' gets the 111-character length.
  return std::string(report_kind == 'F' ? 197 : 111, ' ');
}

std::string one_record_input_with_invalid_code() {
  std::string f = blank_record('F');
  put_at(f, 1, "22202409");
  put_at(f, 42, "9");
  return "@FC\ndropped\n" + f + "\n#END\n";
}

void put_at(std::string& record, int column, const std::string& text) {
  // Column 42 is index 41. The record keeps its length only while the text ends within it; longer
  // text would extend it.
  record.replace(static_cast<size_t>(column - 1), text.size(), text);
}

line_text test_line(const std::string& text) {
  // line_text carries just a pointer and a length, so the characters need a home that outlives the
  // call. Two results cannot be used side by side.
  static std::string held;
  held = text;
  return {held.data(), static_cast<int>(held.size())};
}

void scratch_folder_fixture::SetUp() {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // Kept before the chdir below, as TearDown has no other way back.
  old_dir = here;
  write_reference_files(dir.path);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
}

void scratch_folder_fixture::TearDown() {
  // Leaving comes before the fixture's members are destroyed, so the scratch folder is no longer
  // the working folder when it is removed.
  if (chdir(old_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_dir;
}
