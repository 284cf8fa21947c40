#include "driver/pass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/catalogue.h"
#include "driver/console.h"
#include "driver/invalid_list.h"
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

// The folder a name would be created in and its last component.
struct name_target {
  file_identity folder;
  std::string last;
};

name_target split_name(const std::string& name) {
  size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  return {identity_of(folder.c_str()), slash == std::string::npos ? name : name.substr(slash + 1)};
}

// When name is a symbolic link, puts what it names (relative to the link's
// folder) into *target and returns true.
bool follow_link(const std::string& name, std::string* target) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
  ssize_t n = readlink(name.c_str(), text.data(), text.size());
  if (n <= 0 || static_cast<size_t>(n) >= text.size()) return false;
  text.resize(static_cast<size_t>(n));
  size_t slash = name.rfind('/');
  if (text[0] != '/' && slash != std::string::npos) text = name.substr(0, slash + 1) + text;
  *target = text;
  return true;
}

constexpr int links_to_follow = 40;

// True when name's last component is a reference file name and its folder
// is the working folder, whether or not the file exists; a symbolic link is
// followed to what it names, which need not exist either.
bool names_reference_file(std::string name) {
  for (int links = 0;; ++links) {
    name_target t = split_name(name);
    if ((t.last == elements_file_name || t.last == counties_file_name) && same_file(t.folder, identity_of(".")))
      return true;
    if (links >= links_to_follow || !follow_link(name, &name)) return false;
  }
}

// Where a name leads once every symbolic link is followed.
name_target resolve_name(std::string name) {
  for (int links = 0; links < links_to_follow && follow_link(name, &name); ++links) {
  }
  return split_name(name);
}

// True when two names lead to the same file, existing or not.
bool names_same_file(const std::string& a, const std::string& b) {
  if (same_file(identity_of(a.c_str()), identity_of(b.c_str()))) return true;
  name_target ta = resolve_name(a), tb = resolve_name(b);
  return ta.last == tb.last && same_file(ta.folder, tb.folder);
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

bool is_protected_output_name(const std::string& name, const std::vector<std::string>& others) {
  if (is_protected_report_name(name.c_str())) return true;
  for (const std::string& other : others)
    if (!other.empty() && names_same_file(name, other)) return true;
  return false;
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
  int ok = 1;
  if (invalid_list_open && !start_invalid_list_pass(report_kind)) ok = 0;  // its message is written

  // The line after the marker is dropped unread; a file that ends there
  // leaves a section without records.
  bool first_record = true;
  if (ok && read_next_line()) {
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
      if (invalid_list_open) list_invalid_values();
    }
  }

  if (!ok) {
    // nothing more is done in this pass
  } else if (input_read_failed()) {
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
