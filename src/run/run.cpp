#include "run/run.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "judge/compare.h"
#include "text/console_text.h"
#include "output/summary.h"
#include "judge/verdict.h"
#include "platform/platform.h"
#include "reference/reference_files.h"
#include "run/command_line.h"
#include "format/report_kind.h"
#include "run/console.h"
#include "run/extra_outputs.h"
#include "run/input.h"
#include "run/pass.h"
#include "run/run_state.h"
#include "run/section_parts.h"
#include "tally/date_tally.h"
#include "tally/field.h"

namespace {

// What the run writes when it runs out of memory; kept for as long as the
// run may run out.
const std::string& make_memory_message() {
  static const std::string text = join_texts({"\n", message_text(message_id::out_of_memory), "\n\n",
                                              message_text(message_id::out_of_memory_end), "\n"});
  return text;
}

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

// The report whose marker line comes next ('F' or 'A'), or 0 at the end
// of the file. Looks at the line last read first.
char find_next_section(run_state& run) {
  for (;;) {
    if (char report = find_marked_report(run.input.first_char)) return report;
    if (!read_next_line(run.input)) return 0;
  }
}

std::string ask(run_state& run, const char* before, message_id prompt) {
  write_console(run.out, before);
  write_console(run.out, message_text(prompt));
  std::fflush(run.out);
  return read_console_word(run.in);
}

// Puts a report in place; `last` when no output is to come after it, so
// that a stop request that comes from its renames on lets the run end as it
// would have.
int put_report_in_place(run_state& run, char report_kind, bool last) {
  if (last) defer_stop_requests();
  return commit_report(run, report_kind);
}

// Whether the first report is synced on a helper thread while the second
// section is walked: with more than one thread for the count, and only
// when that walk writes nothing to the console, so that every console line
// comes in the order of a run on one thread.
bool commit_beside_walk(const run_state& run) {
  return walks_quietly(run) && choose_part_count(read_environment_text("MORVEL_THREADS"), count_processors()) > 1;
}

// The second section walked while the first report is synced, then the
// first report put in place and the second written, each step's failure
// told where a run on one thread tells it; returns the exit status.
int run_second_beside_commit(run_state& run, char first, char second, std::vector<std::string>* written) {
  const bool extras = extra_outputs_asked(run.options);
  walked_section walked = walk_report_section(run, second, [&run] { settle_output_file(run.report); });
  if (!put_report_in_place(run, first, false)) return -1;
  written->push_back(find_report_name(run, first));
  if (!open_report(run, second) || !write_report(run, second, walked) || !put_report_in_place(run, second, !extras))
    return -1;
  written->push_back(find_report_name(run, second));
  return 0;
}

// The sections after the first marker, their rows also to `sink` when
// given; returns the exit status. Each report put in place is added to
// *written.
int run_sections(run_state& run, std::vector<std::string>* written) {
  const char first = find_next_section(run);
  if (first == 0) {
    const bool failed = input_read_failed(run.input);
    write_name_failure(run.progress, run.err, failed ? message_id::input_unopened : message_id::no_delimiters, run.input_name);
    return -1;
  }
  if (!run_report_pass(run, first)) return -1;
  // The next section is looked for before the first report is put in place,
  // so that the run knows whether that is its last commit. Only the section
  // of the other kind is looked for; the run ends at a second marker of the
  // kind already reported.
  const char next = find_next_section(run);
  const char second = next != first ? next : 0;
  const bool extras = extra_outputs_asked(run.options);
  if (second && commit_beside_walk(run)) return run_second_beside_commit(run, first, second, written);
  if (!put_report_in_place(run, first, !second && !extras)) return -1;
  written->push_back(find_report_name(run, first));
  if (next == 0 && input_read_failed(run.input)) {
    write_name_failure(run.progress, run.err, message_id::input_unopened, run.input_name);
    return -1;
  }
  if (second) {
    if (!run_report_pass(run, second) || !put_report_in_place(run, second, !extras)) return -1;
    written->push_back(find_report_name(run, second));
  }
  return 0;
}


// Where an installed program's reference files are: share/morvel-freq
// beside the program's folder (/usr/bin/morvel-freq reads
// /usr/share/morvel-freq); empty when the program's folder is unknown.
std::string find_installed_folder(const std::string& program) {
  if (program.empty()) return {};
  std::string prefix, last;
  split_file_name(program, &prefix, &last);
  return join_file_name(join_file_name(prefix, "share"), "morvel-freq");
}

// Where the reference files come from, chosen once at the start of the run.
// With names typed or given in full they are the working folder's (which
// --verbose names if one is missing). A run given only its input takes them
// from the working folder when elements_race is there, else from the input's
// folder, else from the program's folder, else from the installed share
// folder, keeps the folders looked in for the message of a missing file, and
// says so when it is not the working folder.
void choose_reference_folder(run_state& run) {
  if (!run.options.names_made) {
    if (run.options.verbose) run.references.looked_in = {working_folder()};
    return;
  }
  std::vector<std::string> looked_in = {working_folder()};
  std::vector<std::string> folders = {""};
  std::string input_folder, last;
  split_file_name(run.options.input_name, &input_folder, &last);
  const std::string program = program_folder();
  const std::string candidates[] = {input_folder, program, find_installed_folder(program)};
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
  if (chosen != 0)
    write_console(run.out, join_texts({"\n", fill_message(message_id::reference_folder,
                                                          {escape_control_characters(folders[chosen])})}));
}

// One line for each output the run put in place, with its size.
void tell_written(run_state& run, const std::vector<std::string>& written) {
  if (written.empty()) return;
  end_progress_line(run.progress, run.out);
  std::string text = "\n";
  for (const std::string& name : written) {
    long long size = size_of_file(name.c_str());
    const std::string shown = escape_control_characters(name);
    text += size >= 0 ? fill_message(message_id::wrote_size, {shown, std::to_string(size)})
                      : fill_message(message_id::wrote, {shown});
    text += "\n";
  }
  write_console(run.out, text);
}


// Reads the earlier run's summary that --compare names, before the input
// is opened: 0, or -1 after its message.
int read_compared_summary(run_state& run) {
  if (run.options.compare_name.empty()) return 0;
  std::string why;
  if (!read_previous_summary(run.options.compare_name, &run.previous, &why)) {
    write_failure(run.progress, run.err,
                  fill_message(message_id::previous_unread, {escape_control_characters(run.options.compare_name), why}));
    return -1;
  }
  run.comparing = true;
  run.summary.start_collecting();
  return 0;
}

// Reads the earlier summaries that --history names, before the input is
// opened, and orders them: 0, or -1 after the message of the first that
// cannot be used.
int read_history_summaries(run_state& run) {
  if (run.options.history_names.empty()) return 0;
  std::vector<previous_summary> given;
  for (const std::string& name : run.options.history_names) {
    previous_summary read;
    std::string why;
    if (!read_previous_summary(name, &read, &why)) {
      write_failure(run.progress, run.err,
                    fill_message(message_id::history_unread, {escape_control_characters(name), why}));
      return -1;
    }
    given.push_back(std::move(read));
  }
  run.history = order_history(std::move(given), &run.left_out);
  run.summary.start_collecting();
  return 0;
}

// One line for each earlier summary left out for another of its period.
void tell_left_out(run_state& run) {
  if (run.left_out.empty()) return;
  end_progress_line(run.progress, run.out);
  std::string text = "\n";
  for (const left_out_summary& l : run.left_out)
    text += fill_message(message_id::history_left_out, {escape_control_characters(l.name),
                                                       escape_control_characters(l.kept_name),
                                                       escape_control_characters(l.period)}) + "\n";
  write_console(run.out, text);
}

// Reads the rest of the input file for the summary's digest of it.
// Returns the run's status so far.
int read_input_digest(run_state& run, input_digest* digest) {
  if (finish_input_digest(run.input, digest)) return 0;
  if (input_read_failed(run.input)) {
    write_name_failure(run.progress, run.err, message_id::input_unopened, run.input_name);
    return -1;
  }
  return fail_output(run, message_id::output_unwritten, "summary", run.options.summary_name);
}

// What the summary tells besides the reports' figures.
summary_facts make_summary_facts(const run_state& run, const input_digest& digest) {
  summary_facts facts;
  facts.program_version = version_number();
  facts.input_name = run.input_name;
  facts.input_size = digest.size;
  facts.input_sha256 = digest.sha256;
  facts.run_timestamp = run.timestamp;
  facts.report_names[0] = run.foster_care_report_name;
  facts.report_names[1] = run.adoption_report_name;
  facts.rules_name = run.options.rules_name;
  return facts;
}

// The run once its names are known: reads the input, writes and puts in
// place its outputs, and tells what it wrote and its verdict. Returns the
// exit status.
int process_input(run_state& run) {
  if (read_compared_summary(run) != 0 || read_history_summaries(run) != 0) {
    std::fflush(run.out);
    return -1;
  }
  if (!open_input_file(run.input, run.input_name.c_str(), !run.options.summary_name.empty())) {
    write_name_failure(run.progress, run.err, message_id::input_unopened, run.input_name);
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
  summary_facts facts = make_summary_facts(run, digest);
  if (status == 0) judge_run(run, judging ? &judged : nullptr, &facts);
  status = finish_extra_outputs(run, facts, status);
  if (status == 0) tell_left_out(run);
  if (run.options.names_made || run.options.verbose) {
    if (status == 0) list_written_outputs(run.options, &written);
    tell_written(run, written);
  }
  // A file that breaks a fail rule is a result, not a failure of the run:
  // every output is in place, and the status says what the verdict says.
  if (judging && status == 0) {
    write_console(run.out, format_verdict(judged));
    end_progress_line(run.progress, run.out);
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
  install_memory_stop(out, make_memory_message().c_str());

  read_run_clock(run);
  if (run.options.names_given) {
    run.input_name = run.options.input_name;
    run.foster_care_report_name = run.options.foster_care_name;
    run.adoption_report_name = run.options.adoption_name;
  } else {
    run.input_name = ask(run, "\n\n\n", message_id::prompt_input);
    run.foster_care_report_name = ask(run, "\n", message_id::prompt_foster_care);
    run.adoption_report_name = ask(run, "\n", message_id::prompt_adoption);
  }
  choose_reference_folder(run);
  write_console(run.out, "\n\n\n");
  write_console(run.out, message_text(message_id::progress));
  run.progress.out = run.out;
  run.progress.open = run.options.names_given;
  std::fflush(run.out);

  int status = process_input(run);
  // A command-line run leaves no line open for the shell's prompt; the
  // prompt-driven run ends as it always has.
  end_progress_line(run.progress, nullptr);
  state.reset();
  // A stop request that came once every output was in place (from the
  // renames of the last commit on, to here) let the run end as it would
  // have; it is told last. A run that failed says why, and no more.
  if (end_stop_deferral() && status >= 0) {
    write_console(err, join_texts({"\n", message_text(message_id::late_stop), "\n"}));
    std::fflush(err);
  }
  return status;
}
