#include "run/run.h"

#include <ctime>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "run/console.h"
#include "output/invalid_list.h"
#include "run/input.h"
#include "run/pass.h"
#include "platform/platform.h"
#include "reference/reference_files.h"
#include "report/header.h"
#include "output/output_file.h"
#include "output/overview.h"
#include "output/summary.h"
#include "output/tables.h"
#include "tally/date_tally.h"
#include "tally/field.h"
#include "tally/race.h"
#include "tally/store.h"

void read_run_clock() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  read_local_time(now, &local);
  char text[64];
  size_t n = std::strftime(text, sizeof text, "%m/%d/%Y %I:%M%p", &local);
  run_timestamp.assign(text, n);
  std::string_view t = run_timestamp;
  run_today.year = static_cast<int>(text_value(t.substr(6, 4)));
  run_today.month = static_cast<int>(text_value(t.substr(0, 2)));
  run_today.day = static_cast<int>(text_value(t.substr(3, 2)));
}

int find_next_section() {
  for (;;) {
    if (record_first_char == '@') return 1;
    if (record_first_char == '$') return 2;
    if (!read_next_line()) return 0;
  }
}

namespace {

void reset_run_state() {
  reset_input_state();
  reset_pass_state();
  run_references = reference_data{};
  reset_tables();
  reset_overview_page();
  run_timestamp.clear();
}

std::string ask(const char* prompt) {
  write_console(console_out, prompt);
  std::fflush(console_out);
  return read_console_word();
}

// The sections after the first marker, their rows also to `sink` when
// given; returns the exit status. Each report put in place is added to
// *written.
int run_sections(std::vector<std::string>* written, row_sink* sink) {
  int kind = find_next_section();
  if (kind == 0) {
    if (input_read_failed()) {
      write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    } else {
      write_failure(console_err, "\nNo Delimiters found in the Input file ", input_file_name, ".");
    }
    return -1;
  }
  int first = kind == 1 ? run_foster_care_pass(sink) : run_adoption_pass(sink);
  if (!first) return -1;
  written->push_back(kind == 1 ? foster_care_report_name : adoption_report_name);
  int next = find_next_section();
  if (next == 0 && input_read_failed()) {
    write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    return -1;
  }
  // Only the section of the other kind is looked for; the run ends at a
  // second marker of the kind already reported.
  if (kind == 1 && next == 2) {
    if (!run_adoption_pass(sink)) return -1;
    written->push_back(adoption_report_name);
  }
  if (kind == 2 && next == 1) {
    if (!run_foster_care_pass(sink)) return -1;
    written->push_back(foster_care_report_name);
  }
  return 0;
}

// Where the reference files come from, chosen once at the start of the run.
// With names typed or given in full they are the working folder's (which
// --verbose names if one is missing). A run given only its input takes them
// from the working folder when elements_race is there, else from the input's
// folder, else from the program's folder, keeps the folders looked in for
// the message of a missing file, and says so when it is not the working
// folder.
void choose_reference_folder(const run_options& options) {
  if (!options.names_made) {
    if (options.verbose) run_references.looked_in = {working_folder()};
    return;
  }
  std::vector<std::string> looked_in = {working_folder()};
  std::vector<std::string> folders = {""};
  std::string input_folder, last;
  split_file_name(options.input_name, &input_folder, &last);
  const std::string candidates[] = {input_folder, program_folder()};
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
    file_identity place = identity_of_name(candidate.c_str());
    bool seen = same_file(place, identity_of_name("."));
    for (const std::string& folder : folders)
      if (!folder.empty() && same_file(place, identity_of_name(folder.c_str()))) seen = true;
    if (seen || !place.known) continue;
    folders.push_back(candidate);
    looked_in.push_back(candidate);
  }
  size_t chosen = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    std::string name = folders[i].empty() ? elements_file_name : join_file_name(folders[i], elements_file_name);
    if (std::FILE* file = open_binary_stream(name.c_str())) {
      std::fclose(file);
      chosen = i;
      break;
    }
  }
  run_references.folder = folders[chosen];
  run_references.looked_in = looked_in;
  if (chosen != 0) write_console(console_out, "\nReference files: " + folders[chosen]);
}

// One line for each output the run put in place, with its size.
void tell_written(const std::vector<std::string>& written) {
  if (written.empty()) return;
  std::string text = "\n";
  for (const std::string& name : written) {
    long long size = size_of_file(name.c_str());
    text += "Wrote " + name;
    if (size >= 0) text += " (" + std::to_string(size) + " bytes)";
    text += ".\n";
  }
  write_console(console_out, text);
}

// The extra outputs the command line may ask for, as their messages name
// them: "Unable to open overview page FILE."
const char invalid_list_what[] = "invalid-value list";
const char tables_what[] = "frequency tables";
const char overview_what[] = "overview page";
const char summary_what[] = "summary";

int fail_output(const char* action, const char* what, const std::string& name) {
  write_failure(console_err, std::string("\nUnable to ") + action + " " + what + " ", name, ".");
  return -1;
}

// Checks every extra output's name against the protected files, the
// reports and each other, then opens them (after the input file, so that
// its identity is known). Returns the run's status so far.
int open_extra_outputs(const run_options& options, run_summary& summary) {
  struct extra_output {
    const std::string& name;
    const char* what;
  };
  const extra_output outputs[] = {
      {options.invalid_list_name, invalid_list_what},
      {options.tables_name, tables_what},
      {options.overview_name, overview_what},
      {options.summary_name, summary_what},
  };
  for (const extra_output& output : outputs) {
    if (output.name.empty()) continue;
    std::vector<std::string> others = {foster_care_report_name, adoption_report_name};
    for (const extra_output& other : outputs)
      if (&other != &output) others.push_back(other.name);
    if (is_protected_output_name(output.name, others)) return fail_output("open", output.what, output.name);
  }
  if (!options.invalid_list_name.empty() && !open_invalid_list(options.invalid_list_name))
    return fail_output("open", invalid_list_what, options.invalid_list_name);
  if (!options.tables_name.empty() && !open_tables_file(options.tables_name))
    return fail_output("open", tables_what, options.tables_name);
  if (!options.overview_name.empty()) {
    if (!open_overview_page(options.overview_name)) return fail_output("open", overview_what, options.overview_name);
    keep_section_summaries();
  }
  // The summary needs the input's digest, which the platform may not give.
  if (!options.summary_name.empty() &&
      (!input_digest_started() || !summary.open_file(options.summary_name, run_today)))
    return fail_output("open", summary_what, options.summary_name);
  return 0;
}

// Reads the rest of the input file for the summary's digest of it.
// Returns the run's status so far.
int read_input_digest(const run_options& options, input_digest* digest) {
  if (finish_input_digest(digest)) return 0;
  if (input_read_failed()) {
    write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    return -1;
  }
  return fail_output("write", summary_what, options.summary_name);
}

// Puts the open extra outputs in place all together (see
// commit_output_files). A failure is told with its output's message; when
// some were renamed into place before it, the message names them. Returns
// the run's final status.
int commit_extra_outputs(const run_options& options, run_summary& summary) {
  struct open_output {
    output_file* file;
    const char* what;
    const std::string& name;
  };
  const open_output outputs[] = {
      {find_invalid_list_file(), invalid_list_what, options.invalid_list_name},
      {find_tables_file(), tables_what, options.tables_name},
      {find_overview_file(), overview_what, options.overview_name},
      {summary.find_file(), summary_what, options.summary_name},
  };
  std::vector<output_file*> files;
  std::vector<const open_output*> opened;
  for (const open_output& output : outputs) {
    if (!output.file) continue;
    files.push_back(output.file);
    opened.push_back(&output);
  }
  std::vector<std::string> replaced;
  size_t failed = commit_output_files(files.data(), files.size(), &replaced);
  if (failed == files.size()) return 0;
  std::string after = ".";
  for (size_t i = 0; i < replaced.size(); ++i)
    after += (i == 0 ? "\nAlready replaced: " : ", ") + replaced[i] + (i + 1 == replaced.size() ? "." : "");
  write_failure(console_err, std::string("\nUnable to write ") + opened[failed]->what + " ", opened[failed]->name,
                after);
  return -1;
}

// Writes out what the extra outputs still hold and, only when everything
// was written, puts them in place together; after a failure each is dropped
// and a file of its name is left as it was. Returns the run's final status.
int finish_extra_outputs(const run_options& options, run_summary& summary, const input_digest& digest,
                         int status) {
  if (status == 0 && !ready_invalid_list()) status = fail_output("write", invalid_list_what, options.invalid_list_name);
  if (status == 0 && !ready_tables_file()) status = fail_output("write", tables_what, options.tables_name);
  if (status == 0 && overview_page_open()) {
    overview_facts facts;
    facts.input_name = input_file_name;
    facts.run_date = run_timestamp;
    facts.report_names[0] = foster_care_report_name;
    facts.report_names[1] = adoption_report_name;
    facts.invalid_list_name = options.invalid_list_name;
    facts.tables_name = options.tables_name;
    facts.reports[0] = &find_report_summary('F');
    facts.reports[1] = &find_report_summary('A');
    if (!write_overview_page(facts)) status = fail_output("write", overview_what, options.overview_name);
  }
  if (status == 0 && summary.find_file()) {
    summary_facts facts;
    facts.program_version = version_number();
    facts.input_name = input_file_name;
    facts.input_size = digest.size;
    facts.input_sha256 = digest.sha256;
    facts.run_timestamp = run_timestamp;
    facts.report_names[0] = foster_care_report_name;
    facts.report_names[1] = adoption_report_name;
    if (!summary.write_file(facts)) status = fail_output("write", summary_what, options.summary_name);
  }
  if (status == 0) status = commit_extra_outputs(options, summary);
  close_invalid_list();
  close_tables_file();
  close_overview_page();
  summary.close_file();
  return status;
}

}  // namespace

int run_morvel(std::FILE* in, std::FILE* out, std::FILE* err) { return run_morvel_with(run_options{}, in, out, err); }

int run_morvel_with(const run_options& options, std::FILE* in, std::FILE* out, std::FILE* err) {
  console_in = in;
  console_out = out;
  console_err = err;
  install_memory_handler();
  reset_run_state();

  read_run_clock();
  if (options.names_given) {
    input_file_name = options.input_name;
    foster_care_report_name = options.foster_care_name;
    adoption_report_name = options.adoption_name;
  } else {
    input_file_name = ask("\n\n\n Enter Input File Name       :  ");
    foster_care_report_name = ask("\n Enter Name of the output File for Foster Care :  ");
    adoption_report_name = ask("\n Enter Name of the output File for Adoption    :  ");
  }
  choose_reference_folder(options);
  write_console(console_out, "\n\n\n      Processing File...............");
  std::fflush(console_out);

  if (!open_input_file(input_file_name.c_str(), !options.summary_name.empty())) {
    write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    std::fflush(console_out);
    return -1;
  }
  std::vector<std::string> written;
  run_summary summary;
  int status = open_extra_outputs(options, summary);
  if (status == 0) status = run_sections(&written, summary.find_file() ? &summary : nullptr);
  input_digest digest;
  if (status == 0 && summary.find_file()) status = read_input_digest(options, &digest);
  if (!close_input_file()) status = -1;
  status = finish_extra_outputs(options, summary, digest, status);
  if (options.names_made || options.verbose) {
    if (status == 0)
      for (const std::string* name :
           {&options.invalid_list_name, &options.tables_name, &options.overview_name, &options.summary_name})
        if (!name->empty()) written.push_back(*name);
    tell_written(written);
  }
  std::fflush(console_out);
  reset_run_state();
  return status;
}
