#include "driver/pass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/catalogue.h"
#include "driver/console.h"
#include "driver/input.h"
#include "reference/reference_files.h"
#include "report/format.h"
#include "tally/field.h"
#include "tally/store.h"

namespace {

struct file_identity {
  bool known = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

file_identity first_report;  // the report this run wrote first

// Only regular files and folders are told apart: writing a report to a
// device (the null device, say) destroys nothing.
file_identity identity_of_status(const struct stat& st) {
  if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return {};
  return {true, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

file_identity identity_of(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? identity_of_status(st) : file_identity{};
}

bool same_file(const file_identity& a, const file_identity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// True when name's last component is a reference file name and its folder
// is the working folder, whether or not the file exists; a symbolic link is
// followed to what it names, which need not exist either.
bool names_reference_file(const std::string& name, int links_followed = 0) {
  size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if ((last == elements_file_name || last == counties_file_name) &&
      same_file(identity_of(folder.c_str()), identity_of(".")))
    return true;
  struct stat st;
  if (links_followed >= 40 || lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
  ssize_t n = readlink(name.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
  target.resize(static_cast<size_t>(n));
  if (target[0] != '/' && slash != std::string::npos) target = name.substr(0, slash + 1) + target;
  return names_reference_file(target, links_followed + 1);
}

}  // namespace

bool is_protected_report_name(const char* name) {
  file_identity target = identity_of(name);
  file_identity input;
  input.known = input_file_identity(&input.device, &input.inode);
  if (same_file(target, input) || same_file(target, first_report)) return true;
  if (same_file(target, identity_of(elements_file_name)) ||
      same_file(target, identity_of(counties_file_name)))
    return true;
  return names_reference_file(name);
}

int run_report_pass(char report_kind) {
  const bool foster_care = report_kind == 'F';
  const std::string& name = foster_care ? foster_care_report_name : adoption_report_name;
  const char* report_title = foster_care ? "Foster Care" : "Adoption";

  if (name.empty() || is_protected_report_name(name.c_str()) ||
      !(report_file = std::fopen(name.c_str(), "w"))) {
    write_failure(console_err, std::string("\nUnable to open ") + report_title + " report file ",
                  name, ".");
    return 0;
  }
  create_tallies(report_kind);

  // The line after the marker is dropped unread; a file that ends there
  // leaves a section without records.
  bool first_record = true;
  if (read_next_line()) {
    while (read_next_line()) {
      char c = record_first_char;
      if (c == '$' || c == '#' || c == '%') break;
      if (first_record) {
        // Both passes take the state and the report period of their own
        // first record.
        state_code = std::string(cut_span(0, 2));
        report_period = std::string(cut_span(2, 6));
        first_record = false;
      }
      walk_record(report_kind);
    }
  }

  int ok = 1;
  if (input_read_failed()) {
    write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    ok = 0;
  } else if (!write_report(report_kind)) {
    ok = 0;  // a reference file is missing; its message is written
  }
  release_tallies(report_kind);

  if (ok && !first_report.known) {
    struct stat st;
    if (fstat(fileno(report_file), &st) == 0 && S_ISREG(st.st_mode)) first_report = identity_of_status(st);
  }
  flush_report();
  bool write_failed = std::ferror(report_file) != 0;
  if (std::fclose(report_file) != 0) write_failed = true;
  report_file = nullptr;
  if (ok && write_failed) {
    write_failure(console_err, std::string("\nUnable to write ") + report_title + " report file ",
                  name, ".");
    ok = 0;
  }
  return ok;
}

int run_foster_care_pass() { return run_report_pass('F'); }
int run_adoption_pass() { return run_report_pass('A'); }

void reset_pass_state() {
  first_report = file_identity{};
  drop_report_text();
  if (report_file) {
    std::fclose(report_file);
    report_file = nullptr;
  }
}
