// The outputs a run writes besides its reports, as one table: each row
// says how the output is asked for and named in messages, how it is
// opened, what renders the report model into it, how the rest of it is
// written once the reports are done, where its file is and how it is
// closed. Adding an output is one row here and one renderer.
#pragma once

#include <string>
#include <vector>

#include "judge/verdict.h"
#include "model/section_model.h"
#include "output/output_file.h"
#include "output/summary.h"
#include "run/run_state.h"
#include "text/messages.h"

struct extra_output {
  const char* what;                    // as messages name it: "overview page"
  std::string run_options::*name;      // its name; empty when not asked for
  bool (*open)(run_state& run, const std::string& name);
  // The renderer its file takes the report model through; null for one
  // written from the records (the listing) or only at the end.
  section_renderer* (*renderer)(run_state& run);
  // Hands what it still holds to its file, after the comparison and the
  // verdict: false when that fails.
  bool (*write)(run_state& run, const summary_facts& facts);
  output_file* (*find_file)(run_state& run);  // null until opened
  void (*close)(run_state& run);               // drops a file not put in place
};

// Every extra output, in the order they are opened, written and put in place.
extern const extra_output extra_outputs[6];

// Whether the command line asked for any of them.
bool extra_outputs_asked(const run_options& options);

// The renderers of the report model a pass hands each section to, besides
// the text report: the open outputs', the summary kept for a comparison,
// and the figures kept for the page and the rules.
std::vector<section_renderer*> find_output_renderers(run_state& run);

// "Unable to open WHAT NAME." (or write, as `message` says) on the error
// console; returns -1.
int fail_output(run_state& run, message_id message, const char* what, const std::string& name);

// Checks every asked output's name against the protected files, the
// reports and each other, then opens each (after the input file, so that
// its identity is known). Returns the run's status so far.
int open_extra_outputs(run_state& run);

// What the run judges once the reports are written: the comparison with
// the earlier summary, then the rules into *judged when it is given (change
// rules judge the comparison). Fills the summary's facts of both.
void judge_run(run_state& run, verdict* judged, summary_facts* facts);

// Writes what each open output still holds and, only when every one was
// written, puts them in place together; then closes them all (one not put
// in place is dropped, and a file of its name is left as it was). Returns
// the run's final status.
int finish_extra_outputs(run_state& run, const summary_facts& facts, int status);

// The names of the outputs asked for, in order, for the console's lines.
void list_written_outputs(const run_options& options, std::vector<std::string>* written);
