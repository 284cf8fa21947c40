#include "run/run.h"

#include <array>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "output/changes.h"
#include "judge/compare.h"
#include "text/console_text.h"
#include "output/invalid_list.h"
#include "output/output_file.h"
#include "output/overview.h"
#include "output/summary.h"
#include "output/tables.h"
#include "judge/verdict.h"
#include "platform/platform.h"
#include "reference/reference_files.h"
#include "run/command_line.h"
#include "run/console.h"
#include "run/input.h"
#include "run/pass.h"
#include "run/run_state.h"
#include "tally/date_tally.h"
#include "tally/field.h"

namespace {

// What the run writes when it runs out of memory.
const char memory_message[] = "\n       Insufficient memory !!!\n\n       Terminating program.\n";

// What the run writes last when a stop request came once every output was
// in place.
const char late_stop_note[] = "\nA stop request came after every output was in place; nothing was lost.\n";

// Reads the local clock into the run's date and timestamp.
void read_run_clock(run_state& run) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  read_local_time(now, &local);
  char text[64];
  size_t n = std::strftime(text, sizeof text, "%m/%d/%Y %I:%M%p", &local);
  run.timestamp.assign(text, n);
  std::string_view t = run.timestamp;
  run.today.year = static_cast<int>(text_value(t.substr(6, 4)));
  run.today.month = static_cast<int>(text_value(t.substr(0, 2)));
  run.today.day = static_cast<int>(text_value(t.substr(3, 2)));
}

// 1 at a foster care marker line, 2 at an adoption marker line, 0 at the
// end of the file. Looks at the line last read first.
int find_next_section(run_state& run) {
  for (;;) {
    if (run.input.first_char == '@') return 1;
    if (run.input.first_char == '$') return 2;
    if (!read_next_line(run.input)) return 0;
  }
}

std::string ask(run_state& run, const char* prompt) {
  write_console(run.out, prompt);
  std::fflush(run.out);
  return read_console_word(run.in);
}

// Whether the command line asked for any output beside the reports.
// The extra outputs the command line may ask for, as their messages name
// them: "Unable to open overview page FILE."
const char invalid_list_what[] = "invalid-value list";
const char tables_what[] = "frequency tables";
const char overview_what[] = "overview page";
const char summary_what[] = "summary";
const char changes_what[] = "comparison";

// An extra output: its name (empty when not asked for) and what it is.
struct extra_output {
  const std::string& name;
  const char* what;
};

// Every extra output, in the order they are opened, written and put in
// place.
std::array<extra_output, 5> list_extra_outputs(const run_options& o) {
  return {{{o.invalid_list_name, invalid_list_what},
           {o.tables_name, tables_what},
           {o.overview_name, overview_what},
           {o.summary_name, summary_what},
           {o.changes_name, changes_what}}};
}

bool extra_outputs_asked(const run_state& run) {
  for (const extra_output& output : list_extra_outputs(run.options))
    if (!output.name.empty()) return true;
  return false;
}

// Puts a report in place; `last` when no output is to come after it, so
// that a stop request that comes from its renames on lets the run end as it
// would have.
int put_report_in_place(run_state& run, char report_kind, bool last) {
  if (last) defer_stop_requests();
  return commit_report(run, report_kind);
}

// The sections after the first marker, their rows also to `sink` when
// given; returns the exit status. Each report put in place is added to
// *written.
int run_sections(run_state& run, std::vector<std::string>* written) {
  int kind = find_next_section(run);
  if (kind == 0) {
    if (input_read_failed(run.input)) {
      write_failure(run.err, "\nUnable to open Input file ", run.input_name, ".");
    } else {
      write_failure(run.err, "\nNo Delimiters found in the Input file ", run.input_name, ".");
    }
    return -1;
  }
  const char first = kind == 1 ? 'F' : 'A';
  if (!run_report_pass(run, first)) return -1;
  // The next section is looked for before the first report is put in place,
  // so that the run knows whether that is its last commit. Only the section
  // of the other kind is looked for; the run ends at a second marker of the
  // kind already reported.
  int next = find_next_section(run);
  const char second = kind == 1 && next == 2 ? 'A' : kind == 2 && next == 1 ? 'F' : 0;
  const bool extras = extra_outputs_asked(run);
  if (!put_report_in_place(run, first, !second && !extras)) return -1;
  written->push_back(first == 'F' ? run.foster_care_report_name : run.adoption_report_name);
  if (next == 0 && input_read_failed(run.input)) {
    write_failure(run.err, "\nUnable to open Input file ", run.input_name, ".");
    return -1;
  }
  if (second) {
    if (!run_report_pass(run, second) || !put_report_in_place(run, second, !extras)) return -1;
    written->push_back(second == 'F' ? run.foster_care_report_name : run.adoption_report_name);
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
void choose_reference_folder(run_state& run) {
  if (!run.options.names_made) {
    if (run.options.verbose) run.references.looked_in = {working_folder()};
    return;
  }
  std::vector<std::string> looked_in = {working_folder()};
  std::vector<std::string> folders = {""};
  std::string input_folder, last;
  split_file_name(run.options.input_name, &input_folder, &last);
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
  run.references.folder = folders[chosen];
  run.references.looked_in = looked_in;
  if (chosen != 0) write_console(run.out, "\nReference files: " + escape_control_characters(folders[chosen]));
}

// One line for each output the run put in place, with its size.
void tell_written(run_state& run, const std::vector<std::string>& written) {
  if (written.empty()) return;
  std::string text = "\n";
  for (const std::string& name : written) {
    long long size = size_of_file(name.c_str());
    text += "Wrote " + escape_control_characters(name);
    if (size >= 0) text += " (" + std::to_string(size) + " bytes)";
    text += ".\n";
  }
  write_console(run.out, text);
}


int fail_output(run_state& run, const char* action, const char* what, const std::string& name) {
  write_failure(run.err, std::string("\nUnable to ") + action + " " + what + " ", escape_control_characters(name),
                ".");
  return -1;
}

// Checks every extra output's name against the protected files, the
// reports and each other, then opens them (after the input file, so that
// its identity is known). Returns the run's status so far.
int open_extra_outputs(run_state& run) {
  const std::array<extra_output, 5> outputs = list_extra_outputs(run.options);
  for (const extra_output& output : outputs) {
    if (output.name.empty()) continue;
    std::vector<std::string> others = {run.foster_care_report_name, run.adoption_report_name};
    for (const extra_output& other : outputs)
      if (&other != &output) others.push_back(other.name);
    if (is_protected_output_name(run, output.name, others)) return fail_output(run, "open", output.what, output.name);
  }
  if (!run.options.invalid_list_name.empty() && !open_invalid_list(run.listing, run.options.invalid_list_name))
    return fail_output(run, "open", invalid_list_what, run.options.invalid_list_name);
  if (!run.options.tables_name.empty() && !open_tables_file(run.tables, run.options.tables_name))
    return fail_output(run, "open", tables_what, run.options.tables_name);
  if (!run.options.overview_name.empty()) {
    if (!open_overview_page(run.page, run.options.overview_name)) return fail_output(run, "open", overview_what, run.options.overview_name);
    want_invalid_record_counts(run.invalid_records);
  }
  // The summary needs the input's digest, which the platform may not give.
  if (!run.options.summary_name.empty() &&
      (!input_digest_started(run.input) || !run.summary.open_file(run.options.summary_name)))
    return fail_output(run, "open", summary_what, run.options.summary_name);
  if (!run.options.changes_name.empty() && !open_changes_file(run.changes, run.options.changes_name))
    return fail_output(run, "open", changes_what, run.options.changes_name);
  return 0;
}

// Reads the earlier run's summary that --compare names, before the input
// is opened: 0, or -1 after its message.
int read_compared_summary(run_state& run) {
  if (run.options.compare_name.empty()) return 0;
  std::string why;
  if (!read_previous_summary(run.options.compare_name, &run.previous, &why)) {
    write_failure(run.err, "\nUnable to read previous summary ", escape_control_characters(run.options.compare_name),
                  ": " + why + ".");
    return -1;
  }
  run.comparing = true;
  run.summary.start_collecting();
  return 0;
}

// Reads the rest of the input file for the summary's digest of it.
// Returns the run's status so far.
int read_input_digest(run_state& run, input_digest* digest) {
  if (finish_input_digest(run.input, digest)) return 0;
  if (input_read_failed(run.input)) {
    write_failure(run.err, "\nUnable to open Input file ", run.input_name, ".");
    return -1;
  }
  return fail_output(run, "write", summary_what, run.options.summary_name);
}

// Puts the open extra outputs in place all together (see
// commit_output_files). A failure is told with its output's message; when
// some were renamed into place before it, the message names them. Returns
// the run's final status.
int commit_extra_outputs(run_state& run) {
  struct open_output {
    output_file* file;
    const char* what;
    const std::string& name;
  };
  const open_output outputs[] = {
      {find_invalid_list_file(run.listing), invalid_list_what, run.options.invalid_list_name},
      {find_tables_file(run.tables), tables_what, run.options.tables_name},
      {find_overview_file(run.page), overview_what, run.options.overview_name},
      {run.summary.find_file(), summary_what, run.options.summary_name},
      {find_changes_file(run.changes), changes_what, run.options.changes_name},
  };
  std::vector<output_file*> files;
  std::vector<const open_output*> opened;
  for (const open_output& output : outputs) {
    if (!output.file) continue;
    files.push_back(output.file);
    opened.push_back(&output);
  }
  if (files.empty()) return 0;
  // The run's last commit: every output is in place once these are.
  defer_stop_requests();
  std::vector<std::string> replaced;
  size_t failed = commit_output_files(files.data(), files.size(), &replaced);
  if (failed == files.size()) return 0;
  std::string after = ".";
  for (size_t i = 0; i < replaced.size(); ++i)
    after += (i == 0 ? "\nAlready replaced: " : ", ") + escape_control_characters(replaced[i]) +
             (i + 1 == replaced.size() ? "." : "");
  write_failure(run.err, std::string("\nUnable to write ") + opened[failed]->what + " ",
                escape_control_characters(opened[failed]->name), after);
  return -1;
}

// Judges the rules into *judged when it is given (after the comparison,
// which change rules judge), writes out what the extra outputs still hold
// and, only when everything was written, puts them in place together; after
// a failure each is dropped and a file of its name is left as it was.
// Returns the run's final status.
int finish_extra_outputs(run_state& run, const input_digest& digest, verdict* judged, int status) {
  summary_facts summary;
  summary.program_version = version_number();
  summary.input_name = run.input_name;
  summary.input_size = digest.size;
  summary.input_sha256 = digest.sha256;
  summary.run_timestamp = run.timestamp;
  summary.report_names[0] = run.foster_care_report_name;
  summary.report_names[1] = run.adoption_report_name;
  summary.rules_name = run.options.rules_name;
  if (status == 0 && run.comparing) {
    run.comparison = compare_summaries(run.previous.contents, run.summary.make_kept_summary(summary));
    summary.comparison = &run.comparison;
  }
  if (status == 0 && judged) {
    *judged = judge_rules(run.options.rules, run.figures, summary.comparison);
    summary.judged = judged;
  }
  if (status == 0 && !ready_invalid_list(run.listing)) status = fail_output(run, "write", invalid_list_what, run.options.invalid_list_name);
  if (status == 0 && !ready_tables_file(run.tables)) status = fail_output(run, "write", tables_what, run.options.tables_name);
  if (status == 0 && overview_page_open(run.page)) {
    overview_facts facts;
    facts.input_name = run.input_name;
    facts.run_date = run.timestamp;
    facts.report_names[0] = run.foster_care_report_name;
    facts.report_names[1] = run.adoption_report_name;
    facts.invalid_list_name = run.options.invalid_list_name;
    facts.tables_name = run.options.tables_name;
    facts.reports[0] = &run.figures.find_report('F');
    facts.reports[1] = &run.figures.find_report('A');
    facts.invalid_records[0] = run.invalid_records.records[0];
    facts.invalid_records[1] = run.invalid_records.records[1];
    facts.comparison = summary.comparison;
    facts.judged = summary.judged;
    facts.rules_name = run.options.rules_name;
    if (!write_overview_page(run.page, facts)) status = fail_output(run, "write", overview_what, run.options.overview_name);
  }
  if (status == 0 && run.summary.find_file() && !run.summary.write_file(summary))
    status = fail_output(run, "write", summary_what, run.options.summary_name);
  if (status == 0 && !write_changes_file(run.changes, run.comparison))
    status = fail_output(run, "write", changes_what, run.options.changes_name);
  if (status == 0) status = commit_extra_outputs(run);
  close_invalid_list(run.listing);
  close_tables_file(run.tables);
  close_overview_page(run.page);
  run.summary.close_file();
  close_changes_file(run.changes);
  return status;
}

// The run once its names are known: reads the input, writes and puts in
// place its outputs, and tells what it wrote and its verdict. Returns the
// exit status.
int process_input(run_state& run) {
  if (read_compared_summary(run) != 0) {
    std::fflush(run.out);
    return -1;
  }
  if (!open_input_file(run.input, run.input_name.c_str(), !run.options.summary_name.empty())) {
    write_failure(run.err, "\nUnable to open Input file ", run.input_name, ".");
    std::fflush(run.out);
    return -1;
  }
  std::vector<std::string> written;
  int status = open_extra_outputs(run);
  if (status == 0) status = run_sections(run, &written);
  input_digest digest;
  if (status == 0 && run.summary.find_file()) status = read_input_digest(run, &digest);
  if (!close_input_file(run.input)) status = -1;
  // The rules are judged once the reports are written, so that the summary
  // and the page can show the verdict.
  const bool judging = status == 0 && !run.options.rules_name.empty();
  verdict judged;
  status = finish_extra_outputs(run, digest, judging ? &judged : nullptr, status);
  if (run.options.names_made || run.options.verbose) {
    if (status == 0)
      for (const extra_output& output : list_extra_outputs(run.options))
        if (!output.name.empty()) written.push_back(output.name);
    tell_written(run, written);
  }
  // A file that breaks a fail rule is a result, not a failure of the run:
  // every output is in place, and the status says what the verdict says.
  if (judging && status == 0) {
    write_console(run.out, format_verdict(judged));
    status = verdict_status(judged);
  }
  std::fflush(run.out);
  return status;
}

}  // namespace

int run_morvel(std::FILE* in, std::FILE* out, std::FILE* err) { return run_morvel_with(run_options{}, in, out, err); }

int run_morvel_with(const run_options& options, std::FILE* in, std::FILE* out, std::FILE* err) {
  // The run's state: large, and pointed into, so made where it stays.
  auto state = std::make_unique<run_state>();
  run_state& run = *state;
  run.in = in;
  run.out = out;
  run.err = err;
  run.options = options;
  if (!run.options.rules_name.empty()) run.rules_file = identity_of_name(run.options.rules_name.c_str());
  install_memory_stop(out, memory_message);

  read_run_clock(run);
  if (run.options.names_given) {
    run.input_name = run.options.input_name;
    run.foster_care_report_name = run.options.foster_care_name;
    run.adoption_report_name = run.options.adoption_name;
  } else {
    run.input_name = ask(run, "\n\n\n Enter Input File Name       :  ");
    run.foster_care_report_name = ask(run, "\n Enter Name of the output File for Foster Care :  ");
    run.adoption_report_name = ask(run, "\n Enter Name of the output File for Adoption    :  ");
  }
  choose_reference_folder(run);
  write_console(run.out, "\n\n\n      Processing File...............");
  std::fflush(run.out);

  int status = process_input(run);
  state.reset();
  // A stop request that came once every output was in place (from the
  // renames of the last commit on, to here) let the run end as it would
  // have; it is told last. A run that failed says why, and no more.
  if (end_stop_deferral() && status >= 0) {
    write_console(err, late_stop_note);
    std::fflush(err);
  }
  return status;
}
