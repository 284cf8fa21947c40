// The report passes: one section of the input file into one report file.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/run_state.h"
#include "tally/store.h"
#include "text/messages.h"

// Writes the report of the section that starts at the input's current
// line (its marker), whole, and leaves it open in run.report for
// commit_report: true, or false with nothing left open. Every false comes
// with a failure message and ends the run with status -1. Its rows go to the run's
// tables and summary when they are open.
bool run_report_pass(run_state& run, char report_kind);

// The pass in its three steps, for a report whose section is walked while
// the report before it is put in place: the section walked into tallies of
// its own (with `beside`, when given, on a helper thread meanwhile), the
// report opened (false after its failure message), and written from them.
struct walked_section {
  std::unique_ptr<tally_store> tallies;
  bool ok = true;  // false after a failure message
};
walked_section walk_report_section(run_state& run, char report_kind, const std::function<void()>& beside);
bool open_report(run_state& run, char report_kind);
bool write_report(run_state& run, char report_kind, walked_section& walked);
// Whether walking the next section writes nothing to the console (no
// listing, the earlier summaries' state and period already checked), so
// that it may be walked before the report before it is put in place.
bool walks_quietly(const run_state& run);

// Puts the report of the pass just made under its name: true, or false
// after its failure message (a file that had the name is left as it was).
bool commit_report(run_state& run, char report_kind);

// Why a report may not be written under `name`: it names the input file,
// a reference file of the folder the run reads them from (existing or not),
// the report this run wrote first, the rules file or the previous summary;
// the message that says so, or none when it may.
std::optional<message_id> find_protected_reason(const run_state& run, const char* name);

// Why an extra output may not be written under `name`: a report's reason,
// or that it leads to one of the first report_name_count of `others` (the
// reports) or to one of the rest (the other outputs); none when it may.
constexpr size_t report_name_count = 2;
std::optional<message_id> find_output_refusal(const run_state& run, const std::string& name,
                                              const std::vector<std::string>& others);

// A refused name's failure message followed, in the command-line forms, by
// the line that says why ("NAME is the input file."); at the prompts the
// message alone, as it always was.
std::string add_refusal(const run_state& run, std::string message, const std::string& name,
                        std::optional<message_id> reason);
