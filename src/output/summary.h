// The run summary: one JSON file with the run's aggregates (the input's
// name, size and SHA-256, and for every report written its facts and every
// section's counts and rows), for programs and for comparing one run with
// the next. It holds no record contents: invalid texts are only counted, by
// reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/catalogue.h"
#include "judge/compare.h"
#include "output/output_file.h"
#include "judge/verdict.h"
#include "model/section_model.h"

// What the summary tells besides the reports' rows.
struct summary_facts {
  std::string_view program_version;  // "1.1.0"
  std::string_view input_name;       // as given
  long long input_size = 0;
  const unsigned char* input_sha256 = nullptr;  // sha256_digest_size bytes
  std::string_view run_timestamp;               // as the report header shows it
  std::string_view report_names[2];             // foster care, adoption
  // The comparison with an earlier summary, when there is one: the summary
  // then names the earlier one and gives every section's shift.
  const summary_comparison* comparison = nullptr;
  const verdict* judged = nullptr;              // the rules' verdict; null without rules
  std::string_view rules_name;
};

// "YYYY-MM-DDTHH:MM" of a report header's "MM/DD/YYYY HH:MMAM" (or PM);
// any other text as it is.
std::string format_run_date(std::string_view run_timestamp);

// The summary's file and what it keeps of the report model: each report's
// facts and each section's figures and value rows. The run owns it: it
// opens it, hands it to each pass as a renderer, and at the end writes it,
// puts it in place with the other outputs and closes it.
class run_summary : public section_renderer {
 public:
  run_summary() = default;
  run_summary(const run_summary&) = delete;
  run_summary& operator=(const run_summary&) = delete;
  ~run_summary() override;

  // Opens the file under `name` (the caller checks the name). False
  // when it cannot be opened.
  bool open_file(const std::string& name);
  // Keeps the model without a file (for a comparison); open_file does so too.
  void start_collecting() { collecting_ = true; }
  bool collecting() const { return collecting_; }
  // What the summary holds, as a summary read back from its text would
  // (texts in UTF-8).
  kept_summary make_kept_summary(const summary_facts& facts) const;
  // The whole summary as JSON text (UTF-8, one line end at the end).
  std::string build_text(const summary_facts& facts) const;
  // Writes the summary to its file: false when the write fails.
  bool write_file(const summary_facts& facts);
  // The file, the summary written, for the run to put in place with its
  // other outputs; null when no summary is open.
  output_file* find_file() { return open_ ? &file_ : nullptr; }
  // Ends the summary: one that was not put in place is dropped, and a file
  // of its name is left as it was.
  void close_file();

  void render_report_start(const report_model& report) override;
  void render_section(const report_model& report, const section_model& section) override;

  // The reports kept, in the order written.
  const std::vector<report_model>& reports() const { return reports_; }

 private:
  output_file file_;
  bool open_ = false;
  bool collecting_ = false;
  std::vector<report_model> reports_;
};
