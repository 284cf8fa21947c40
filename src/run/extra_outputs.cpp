/*
 * Runs the optional outputs of a run from one table, whose entries say how to open, feed, write,
 * find and close each. Names are checked and files opened first, then the sections go to the
 * renderers collected here. After that judge_run fills in the comparison, trend and verdict, and
 * finish_extra_outputs writes, commits and closes. The run state holds the outputs throughout, and
 * an output counts as open while its entry finds a file for it.
 */
#include "run/extra_outputs.h"

#include "judge/compare.h"
#include "output/changes.h"
#include "output/invalid_list.h"
#include "output/overview.h"
#include "output/tables.h"
#include "platform/platform.h"
#include "run/console.h"
#include "run/input.h"
#include "run/pass.h"
#include "text/console_text.h"

namespace {

// The page's figures: every section's kept by the run, the invalid
// records counted, the comparison and the verdict the summary's facts name.
bool write_page(run_state& run, const summary_facts& summary) {
  // The facts point into the run's figures and trend instead of copying them, so these must be
  // complete before the page is written.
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
  if (!run.history.empty()) facts.trend = &run.trend;
  facts.rules_name = run.options.rules_name;
  return write_overview_page(run.page, facts);
}

// For outputs that take no sections; find_output_renderers passes over the null.
section_renderer* no_renderer(run_state&) { return nullptr; }

}  // namespace

// Each entry gives the name used in messages, the option holding the file name, then the functions
// to open, get the renderer, write, find the file and close. The order of entries is the order in
// which outputs are checked, opened, written, committed and listed.
const extra_output extra_outputs[6] = {
    {"invalid-value list", &run_options::invalid_list_name,
     [](run_state& run, const std::string& name) { return open_invalid_list(run.listing, name); }, no_renderer,
     [](run_state& run, const summary_facts&) { return ready_invalid_list(run.listing); },
     [](run_state& run) { return find_invalid_list_file(run.listing); },
     [](run_state& run) { close_invalid_list(run.listing); }},
    {"frequency tables", &run_options::tables_name,
     [](run_state& run, const std::string& name) { return open_tables_file(run.tables, name); },
     [](run_state& run) -> section_renderer* { return &run.tables; },
     [](run_state& run, const summary_facts&) { return ready_tables_file(run.tables); },
     [](run_state& run) { return find_tables_file(run.tables); },
     [](run_state& run) { close_tables_file(run.tables); }},
    {"overview page", &run_options::overview_name,
     [](run_state& run, const std::string& name) {
       // The counts are asked for only once the page is open, since it is the page that shows
       // them.
       if (!open_whole_output(run.page, name)) return false;
       want_invalid_record_counts(run.invalid_records);
       return true;
     },
     [](run_state& run) -> section_renderer* { return &run.figures; }, write_page,
     [](run_state& run) { return find_whole_output(run.page); },
     [](run_state& run) { close_whole_output(run.page); }},
    // The summary needs the input's digest, which the platform may not give.
    {"summary", &run_options::summary_name,
     [](run_state& run, const std::string& name) {
       // The digest is tested first, so without one no summary file is opened and the output is
       // reported as unopened.
       return input_digest_started(run.input) && run.summary.open_file(name);
     },
     [](run_state& run) -> section_renderer* { return &run.summary; },
     [](run_state& run, const summary_facts& facts) { return run.summary.write_file(facts); },
     [](run_state& run) { return run.summary.find_file(); }, [](run_state& run) { run.summary.close_file(); }},
    {"comparison", &run_options::changes_name,
     [](run_state& run, const std::string& name) { return open_whole_output(run.changes, name); }, no_renderer,
     [](run_state& run, const summary_facts&) { return write_changes_file(run.changes, run.comparison); },
     [](run_state& run) { return find_whole_output(run.changes); },
     [](run_state& run) { close_whole_output(run.changes); }},
    {"trend table", &run_options::trend_name,
     [](run_state& run, const std::string& name) { return open_whole_output(run.trend_table, name); }, no_renderer,
     [](run_state& run, const summary_facts&) { return write_trend_file(run.trend_table, run.trend); },
     [](run_state& run) { return find_whole_output(run.trend_table); },
     [](run_state& run) { close_whole_output(run.trend_table); }},
};

// An output is asked for when its option holds a name; this needs no open file, so it can be
// called before the run opens anything.
bool extra_outputs_asked(const run_options& options) {
  for (const extra_output& output : extra_outputs)
    if (!(options.*output.name).empty()) return true;
  return false;
}

// Collects the renderers the sections must go to, each listed once. The overview page and the
// rules both use the run's figures, so with both asked for the second request is dropped. Call it
// after open_extra_outputs, because an entry's renderer is taken only when its file is open.
std::vector<section_renderer*> find_output_renderers(run_state& run) {
  std::vector<section_renderer*> renderers;
  auto add = [&renderers](section_renderer* r) {
    if (!r) return;
    for (section_renderer* known : renderers)
      if (known == r) return;
    renderers.push_back(r);
  };
  for (const extra_output& output : extra_outputs)
    if (output.find_file(run)) add(output.renderer(run));
  // The summary may have to collect with no file of its own, since judge_run builds the comparison
  // and the trend from it.
  if (run.summary.collecting()) add(&run.summary);
  if (!run.options.rules_name.empty()) add(&run.figures);
  return renderers;
}

// Reports a failure of one output and gives back -1, so that a caller can return or store the
// result as its status.
int fail_output(run_state& run, message_id message, const char* what, const std::string& name) {
  write_failure(run.progress, run.err, fill_message(message, {what, escape_control_characters(name)}));
  return -1;
}

// Works in two passes: every name is checked before the first file is opened, so a refused name
// leaves none of these outputs opened. Returns 0, or -1 after telling the failure.
int open_extra_outputs(run_state& run) {
  const run_options& o = run.options;
  for (const extra_output& output : extra_outputs) {
    const std::string& name = o.*output.name;
    if (name.empty()) continue;
    // A name is checked against both reports and the other five outputs. Outputs not asked for are
    // in the list as empty names.
    std::vector<std::string> others = {run.foster_care_report_name, run.adoption_report_name};
    for (const extra_output& other : extra_outputs)
      if (&other != &output) others.push_back(o.*other.name);
    if (std::optional<message_id> refusal = find_output_refusal(run, name, others)) {
      const std::string shown = escape_control_characters(name);
      write_failure(run.progress, run.err,
                    add_refusal(run, fill_message(message_id::output_unopened, {output.what, shown}), name, refusal));
      return -1;
    }
  }
  // Outputs opened before a failure stay open here; finish_extra_outputs closes them, also when it
  // is given a failed status.
  for (const extra_output& output : extra_outputs) {
    const std::string& name = o.*output.name;
    if (!name.empty() && !output.open(run, name)) return fail_output(run, message_id::output_unopened, output.what, name);
  }
  return 0;
}

// Fills the facts in the order they depend on each other: the comparison and the trend first, then
// the verdict, which is judged from both. The facts keep pointers to the run's comparison and to
// the caller's verdict, so both must outlive the writing of the outputs. A null verdict means no
// judging.
void judge_run(run_state& run, verdict* judged, summary_facts* facts) {
  if (run.comparing) {
    run.comparison = compare_summaries(run.previous.contents, run.summary.make_kept_summary(*facts));
    facts->comparison = &run.comparison;
  }
  // The trend is made from the earlier summaries and this run's own, so the summary must have
  // collected every section by now.
  if (!run.history.empty()) run.trend = make_history_trend(run.history, run.summary.make_kept_summary(*facts));
  if (judged) {
    *judged = judge_rules(run.options.rules, run.figures, facts->comparison, run.history.empty() ? nullptr : &run.trend);
    facts->judged = judged;
  }
}

namespace {

// Puts the open outputs in place all together (see commit_output_files). A
// failure is told with its output's message; when some were renamed into
// place before it, the message names them. Returns the run's final status.
int commit_extra_outputs(run_state& run) {
  // The two lists run in parallel, so an index into the files also finds the entry whose name and
  // message belong to it.
  std::vector<output_file*> files;
  std::vector<const extra_output*> opened;
  for (const extra_output& output : extra_outputs) {
    if (output_file* file = output.find_file(run)) {
      files.push_back(file);
      opened.push_back(&output);
    }
  }
  if (files.empty()) return 0;
  // The run's last commit: every output is in place once these are.
  defer_stop_requests();
  std::vector<std::string> replaced;
  // The result is the index of the file that failed, or the number of files when all went well.
  // With three files, 1 means the second failed and 3 means success.
  size_t failed = commit_output_files(files.data(), files.size(), &replaced);
  if (failed == files.size()) return 0;
  std::string message = fill_message(message_id::output_unwritten,
                                     {opened[failed]->what, escape_control_characters(run.options.*opened[failed]->name)});
  std::string names;
  // Builds one list from the names already in place, such as "a.csv, b.csv".
  for (size_t i = 0; i < replaced.size(); ++i) names = join_texts({names, i == 0 ? "" : ", ", escape_control_characters(replaced[i])});
  if (!replaced.empty()) message = join_texts({message, "\n", fill_message(message_id::already_replaced, {names})});
  write_failure(run.progress, run.err, message);
  return -1;
}

}  // namespace

// Writes every open output before committing any, so a failed write leaves none of them put in
// place. A status other than 0 on entry skips both steps and is returned unchanged.
int finish_extra_outputs(run_state& run, const summary_facts& facts, int status) {
  for (const extra_output& output : extra_outputs) {
    if (status != 0) break;
    if (output.find_file(run) && !output.write(run, facts))
      status = fail_output(run, message_id::output_unwritten, output.what, run.options.*output.name);
  }
  if (status == 0) status = commit_extra_outputs(run);
  // Closing is done on success and failure alike, and for entries that were never opened too, so
  // each close function must accept that.
  for (const extra_output& output : extra_outputs) output.close(run);
  return status;
}

// Goes by the options and not by what reached the disk, so the list is right only after
// finish_extra_outputs has returned 0.
void list_written_outputs(const run_options& options, std::vector<std::string>* written) {
  for (const extra_output& output : extra_outputs)
    if (!(options.*output.name).empty()) written->push_back(options.*output.name);
}
