#include "run/pass.h"

#include <cstdio>
#include <memory>
#include <string>

#include "format/catalogue.h"
#include "report/report.h"
#include "tally/walk.h"
#include "run/console.h"
#include "output/invalid_list.h"
#include "output/tables.h"
#include "run/input.h"
#include "format/layout.h"
#include "platform/platform.h"
#include "reference/reference_files.h"
#include "report/format.h"
#include "output/output_file.h"
#include "tally/field.h"
#include "tally/store.h"

namespace {

file_identity first_report;  // the report this run wrote first
output_file report;          // the report of the pass under way

constexpr int links_to_follow = 40;

// True when name's last component is a reference file name and its folder
// is the folder the run reads them from, whether or not the file exists; a
// symbolic link is followed to what it names, which need not exist either.
bool names_reference_file(std::string name) {
  const std::string& used = run_references.folder;
  const file_identity reference_place = identity_of_name(used.empty() ? "." : used.c_str());
  for (int links = 0;; ++links) {
    std::string folder, last;
    split_file_name(name, &folder, &last);
    if ((names_file(last, elements_file_name) || names_file(last, counties_file_name)) &&
        same_file(identity_of_name(folder.c_str()), reference_place))
      return true;
    if (links >= links_to_follow || !read_symbolic_link(name, &name)) return false;
  }
}

// True when two names lead to the same file, existing or not: the same
// identity, or (every symbolic link followed) the same last component in
// the same folder.
bool names_same_file(std::string a, std::string b) {
  if (same_file(identity_of_name(a.c_str()), identity_of_name(b.c_str()))) return true;
  for (int links = 0; links < links_to_follow && read_symbolic_link(a, &a); ++links) {
  }
  for (int links = 0; links < links_to_follow && read_symbolic_link(b, &b); ++links) {
  }
  std::string folder_a, last_a, folder_b, last_b;
  split_file_name(a, &folder_a, &last_a);
  split_file_name(b, &folder_b, &last_b);
  return names_file(last_a, last_b) &&
         same_file(identity_of_name(folder_a.c_str()), identity_of_name(folder_b.c_str()));
}

// A reference file could not be read: its message, on the console output,
// and where the run looked when it was asked to say.
int fail_reference_file() {
  const char* failed = failed_reference_file(run_references);
  write_failure(console_out, "\nUnable to open Input file ", failed, ".");
  std::string hint = missing_reference_hint(run_references, failed);
  if (!hint.empty()) {
    write_console(console_out, hint + "\n");
    std::fflush(console_out);
  }
  return 0;
}

}  // namespace

// Only regular files and folders have an identity: writing a report to a
// device (the null device, say) destroys nothing.
bool is_protected_report_name(const char* name) {
  file_identity target = identity_of_name(name);
  if (same_file(target, input_file_identity()) || same_file(target, first_report)) return true;
  if (same_file(target, identity_of_name(reference_file_path(run_references, elements_file_name).c_str())) ||
      same_file(target, identity_of_name(reference_file_path(run_references, counties_file_name).c_str())))
    return true;
  return names_reference_file(name);
}

bool is_protected_output_name(const std::string& name, const std::vector<std::string>& others) {
  if (is_protected_report_name(name.c_str())) return true;
  for (const std::string& other : others)
    if (!other.empty() && names_same_file(name, other)) return true;
  return false;
}

int run_report_pass(char report_kind, row_sink* sink) {
  const bool foster_care = report_kind == 'F';
  const std::string& name = foster_care ? foster_care_report_name : adoption_report_name;
  const char* report_title = foster_care ? "Foster Care" : "Adoption";

  if (name.empty() || is_protected_report_name(name.c_str()) ||
      !open_output_file(report, name, in_place_emptied::at_open)) {
    write_failure(console_err, std::string("\nUnable to open ") + report_title + " report file ",
                  name, ".");
    return 0;
  }
  report_writer writer;
  writer.file = report.stream;
  writer.run_timestamp = run_timestamp;
  writer.references = &run_references;
  attach_tables(writer.rows);
  if (sink) attach_row_sink(writer.rows, sink);
  // The pass's tallies: large, and pointed into, so made where they stay.
  auto tallies = std::make_unique<tally_store>();
  create_tallies(*tallies, report_kind, run_today);
  int ok = 1;
  if (invalid_list_open && !start_invalid_list_pass(report_kind, *tallies, run_references)) ok = fail_reference_file();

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
        state_code = std::string(cut_field(record_line, report_kind, state_code_element));
        report_period = std::string(cut_field(record_line, report_kind, report_period_element));
        set_county_state(run_references, state_code);
        first_record = false;
      }
      walk_record(*tallies, record_line);
      if (invalid_list_open) list_invalid_values(*tallies, record_line, input_line_number);
    }
  }
  finish_record_walk(*tallies);

  // The report is put under its name only when it is whole; after any
  // failure a file that had the name is left as it was.
  if (!ok) {
    // nothing more is done in this pass
  } else if (input_read_failed()) {
    write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    ok = 0;
  } else if (!write_report(writer, report_kind, {input_file_name, state_code, report_period}, *tallies)) {
    ok = fail_reference_file();
  }
  tallies.reset();

  if (ok) {
    flush_report(writer);
    if (!commit_output_file(report)) {
      write_failure(console_err, std::string("\nUnable to write ") + report_title + " report file ",
                    name, ".");
      ok = 0;
    }
  }
  if (!ok) {
    drop_report_text(writer);
    discard_output_file(report);
  }
  if (ok && !first_report.known) first_report = identity_of_name(name.c_str());
  return ok;
}

int run_foster_care_pass(row_sink* sink) { return run_report_pass('F', sink); }
int run_adoption_pass(row_sink* sink) { return run_report_pass('A', sink); }

void reset_pass_state() {
  first_report = file_identity{};
  discard_output_file(report);
}
