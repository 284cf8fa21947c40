#include "run/pass.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/catalogue.h"
#include "format/layout.h"
#include "format/report_kind.h"
#include "text/console_text.h"
#include "text/utf8.h"
#include "output/invalid_list.h"
#include "output/output_file.h"
#include "output/tables.h"
#include "platform/platform.h"
#include "reference/reference_files.h"
#include "model/section_model.h"
#include "report/report_writer.h"
#include "report/header.h"
#include "report/report.h"
#include "run/console.h"
#include "run/extra_outputs.h"
#include "run/input.h"
#include "run/run_state.h"
#include "run/section_parts.h"
#include "tally/field.h"
#include "tally/invalid_fields.h"
#include "tally/store.h"
#include "tally/walk.h"

namespace {

constexpr int links_to_follow = 40;

// True when name's last component is a reference file name and its folder
// is the folder the run reads them from, whether or not the file exists; a
// symbolic link is followed to what it names, which need not exist either.
bool names_reference_file(const reference_data& references, std::string name) {
  const std::string& used = references.folder;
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
bool fail_reference_file(run_state& run) {
  const char* failed = failed_reference_file(run.references);
  write_name_failure(run.progress, run.out, message_id::input_unopened, failed);
  std::string hint = missing_reference_hint(run.references, failed);
  if (!hint.empty()) {
    write_console(run.out, escape_control_characters(hint) + "\n");
    std::fflush(run.out);
  }
  return false;
}

// A comparison is made only with a summary of the same state, checked at
// the run's first record, before any report is put in place.
bool check_compared_state(run_state& run) {
  if (!run.comparing || run.state_checked) return true;
  run.state_checked = true;
  std::string why;
  if (check_previous_state(run.previous.contents, show_state(run.state_code), &why)) return true;
  write_failure(run.progress, run.err, fill_message(message_id::previous_unread, {escape_control_characters(run.previous.name), why}));
  return false;
}

// Each earlier summary of the history must be of this run's state and an
// earlier period, checked at the run's first record as the comparison's.
bool check_history_summaries(run_state& run, char report_kind) {
  if (run.history.empty() || run.history_checked) return true;
  run.history_checked = true;
  for (const previous_summary& earlier : run.history) {
    std::string why;
    if (check_previous_state(earlier.contents, show_state(run.state_code), &why) &&
        check_history_period(earlier.contents, report_kind, make_utf8(run.report_period), &why))
      continue;
    write_failure(run.progress, run.err,
                  fill_message(message_id::history_unread, {escape_control_characters(earlier.name), why}));
    return false;
  }
  return true;
}

// How the walk of a section is cut: into `parts` after `cut_after`
// records (the sample: the distinct texts counted at its half).
struct section_plan {
  int parts = 1;
  long long cut_after = 1;
  size_t half_texts = 0;
};

// The parts side by side, where the listing (which lists each record as it
// is walked) is not open and no digest is made, after a sample of the
// section unless the count is forced.
section_plan plan_section(const input_file& input, bool listing) {
  section_plan plan;
  // A run that makes the input's digest goes no faster than the digest,
  // which reads beside the walk: parts would only make it wait for them.
  if (listing || input_digest_started(input)) return plan;
  plan.parts = plan_part_count(input);
  if (!part_count_forced(read_environment_text("MORVEL_THREADS"))) plan.cut_after = sampled_records;
  return plan;
}

// At the sample's half, notes its distinct texts; at its end, cuts the rest
// of the section into parts unless the sample's texts pile up. False when
// a part's reading failed; the walk then ends.
bool cut_section(input_file& input, tally_store& tallies, run_date today, section_plan& plan, long long walked) {
  if (walked * 2 == plan.cut_after) plan.half_texts = count_distinct_texts(tallies);
  if (walked < plan.cut_after) return true;
  const int parts = plan.parts;
  plan.parts = 1;
  const long long half = plan.cut_after - plan.cut_after / 2;
  if (plan.cut_after > 1 && texts_pile_up(half, count_distinct_texts(tallies) - plan.half_texts)) return true;
  return walk_records_in_parts(input, tallies, today, parts);
}

// Walks the records of the section under way into its tallies (which count
// the records holding an invalid value when the page wants them), up to
// the next marker or the end of the input, and hands each to the listing
// when it is open. False after the failure message of a first record of
// another state than the earlier summary's.
bool walk_section(run_state& run, char report_kind, tally_store& tallies) {
  input_file& input = run.input;
  const bool listing = run.listing.open;
  // The line after the marker is dropped unread; a file that ends there
  // leaves a section without records.
  bool first_record = true;
  if (!read_next_line(input)) return true;
  // The records walked here, and where the walk is cut into parts.
  long long walked = 0;
  section_plan plan = plan_section(input, listing);
  while (read_next_line(input)) {
    char c = input.first_char;
    if (ends_section(c)) break;
    if (first_record) {
      // Both passes take the state and the report period of their own
      // first record.
      run.state_code = std::string(cut_field(input.line, report_kind, state_code_element));
      run.report_period = std::string(cut_field(input.line, report_kind, report_period_element));
      set_county_state(run.references, run.state_code);
      first_record = false;
      if (!check_compared_state(run) || !check_history_summaries(run, report_kind)) return false;
    }
    walk_record(tallies, input.line);
    if (listing) list_invalid_values(run.listing, tallies, input.line, input.line_number);
    if (plan.parts > 1 && !cut_section(input, tallies, run.today, plan, ++walked)) return true;
  }
  return true;
}

// Makes the report model of the pass's section and hands each section to
// the text report and every other output that renders it. False when a
// reference file could not be read.
bool render_report(run_state& run, char report_kind, report_writer& writer, const tally_store& tallies) {
  text_report text(writer, run.input_name);
  std::vector<section_renderer*> renderers = {&text};
  for (section_renderer* r : find_output_renderers(run)) renderers.push_back(r);
  report_model report;
  report.kind = report_kind;
  report.state_code = run.state_code;
  report.state = show_state(run.state_code);
  report.report_period = run.report_period;
  model_options options;
  options.count_reasons = run.summary.collecting();
  options.today = run.today;
  return render_report_sections(std::move(report), tallies, run.references, options, renderers);
}

}  // namespace

// Only regular files and folders have an identity: writing a report to a
// device (the null device, say) destroys nothing.
std::optional<message_id> find_protected_reason(const run_state& run, const char* name) {
  file_identity target = identity_of_name(name);
  if (same_file(target, input_file_identity(run.input))) return message_id::refused_input;
  if (same_file(target, run.first_report)) return message_id::refused_other_report;
  if (same_file(target, run.rules_file)) return message_id::refused_rules;
  if (run.comparing && same_file(target, run.previous.identity)) return message_id::refused_previous;
  for (const previous_summary& earlier : run.history)
    if (same_file(target, earlier.identity)) return message_id::refused_history;
  const reference_data& references = run.references;
  if (same_file(target, identity_of_name(reference_file_path(references, elements_file_name).c_str())) ||
      same_file(target, identity_of_name(reference_file_path(references, counties_file_name).c_str())) ||
      names_reference_file(references, name))
    return message_id::refused_reference;
  return std::nullopt;
}

std::optional<message_id> find_output_refusal(const run_state& run, const std::string& name,
                                              const std::vector<std::string>& others) {
  if (std::optional<message_id> reason = find_protected_reason(run, name.c_str())) return reason;
  for (size_t i = 0; i < others.size(); ++i)
    if (!others[i].empty() && names_same_file(name, others[i]))
      return i < report_name_count ? message_id::refused_report : message_id::refused_output;
  return std::nullopt;
}

std::string add_refusal(const run_state& run, std::string message, const std::string& name,
                        std::optional<message_id> reason) {
  if (reason && run.options.names_given) {
    message += '\n';
    message += fill_message(*reason, {escape_control_characters(name)});
  }
  return message;
}

bool run_report_pass(run_state& run, char report_kind) {
  if (!open_report(run, report_kind)) return false;
  walked_section walked = walk_report_section(run, report_kind, nullptr);
  return write_report(run, report_kind, walked);
}

walked_section walk_report_section(run_state& run, char report_kind, const std::function<void()>& beside) {
  walked_section walked;
  // The pass's tallies: large, and pointed into, so made where they stay.
  walked.tallies = std::make_unique<tally_store>();
  tally_store& tallies = *walked.tallies;
  create_tallies(tallies, report_kind, run.today);
  if (run.listing.open && !start_invalid_list_pass(run.listing, report_kind, tallies, run.references))
    walked.ok = fail_reference_file(run);
  if (run.invalid_records.wanted) count_invalid_records(tallies);
  if (walked.ok && beside) {
    run_side_by_side(2, [&](int i) {
      if (i == 0)
        walked.ok = walk_section(run, report_kind, tallies);
      else
        beside();
    });
  } else if (walked.ok) {
    walked.ok = walk_section(run, report_kind, tallies);
  }
  finish_record_walk(tallies);
  run.invalid_records.records[report_index(report_kind)] += static_cast<long long>(tallies.invalid_records.counted);
  return walked;
}

bool walks_quietly(const run_state& run) {
  return !run.listing.open && (!run.comparing || run.state_checked) && (run.history.empty() || run.history_checked);
}

bool open_report(run_state& run, char report_kind) {
  const std::string& name = find_report_name(run, report_kind);
  std::optional<message_id> refusal;
  if (!name.empty()) refusal = find_protected_reason(run, name.c_str());
  if (name.empty() || refusal || !open_output_file(run.report, name, in_place_emptied::at_open)) {
    write_failure(run.progress, run.err,
                  add_refusal(run, fill_message(message_id::report_unopened, {report_title(report_kind), name}), name, refusal));
    return false;
  }
  return true;
}

bool write_report(run_state& run, char report_kind, walked_section& walked) {
  output_file& report = run.report;
  input_file& input = run.input;
  report_writer writer;
  writer.file = report.stream;
  // Straight to the file, which has a large report synced on the way; a
  // write that fails fails the report when it is put in place.
  writer.sink = [](void* file, std::string_view text) { write_output_straight(*static_cast<output_file*>(file), text); };
  writer.sink_context = &report;
  writer.run_timestamp = run.timestamp;
  bool ok = walked.ok;
  std::unique_ptr<tally_store>& tallies = walked.tallies;

  // The report is left open, whole, for commit_report to put under its
  // name; after any failure a file that had the name is left as it was.
  if (!ok) {
    // nothing more is done in this pass
  } else if (input_read_failed(input)) {
    write_name_failure(run.progress, run.err, message_id::input_unopened, run.input_name);
    ok = false;
  } else if (!render_report(run, report_kind, writer, *tallies)) {
    ok = fail_reference_file(run);
  }
  tallies.reset();

  if (ok) {
    flush_report(writer);
  } else {
    drop_report_text(writer);
    discard_output_file(report);
  }
  return ok;
}

bool commit_report(run_state& run, char report_kind) {
  const std::string& name = find_report_name(run, report_kind);
  if (!commit_output_file(run.report)) {
    write_failure(run.progress, run.err, fill_message(message_id::report_unwritten, {report_title(report_kind), name}));
    return false;
  }
  if (!run.first_report.known) run.first_report = identity_of_name(name.c_str());
  return true;
}
