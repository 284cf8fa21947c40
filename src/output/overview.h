// The overview page: one self-contained HTML page (inline CSS and SVG, no
// script, nothing fetched) that shows, for every section of both reports,
// how many records hold a valid value, none, or an invalid one, with each
// report's totals and the sections of the highest invalid and not reported
// shares listed first.
#pragma once

#include <string>
#include <string_view>

#include "judge/compare.h"
#include "judge/history.h"
#include "output/output_file.h"
#include "model/section_model.h"
#include "judge/verdict.h"

// What the page shows besides the section summaries.
struct overview_facts {
  std::string input_name;
  std::string run_date;
  std::string report_names[2];     // foster care, adoption
  std::string invalid_list_name;   // empty when no listing is written
  std::string tables_name;         // empty when no tables file is written
  const report_model* reports[2] = {nullptr, nullptr};  // foster care, adoption
  long long invalid_records[2] = {0, 0};  // records holding at least one invalid value
  // The comparison with an earlier run's summary; null when none is asked
  // for, and then the page shows nothing of it.
  const summary_comparison* comparison = nullptr;
  const verdict* judged = nullptr;  // the rules' verdict; null without rules
  // The figures over the earlier summaries of --history; null without
  // them, and then the page shows nothing of them.
  const history_trend* trend = nullptr;
  std::string rules_name;
};

// The whole page. Its size depends on the number of sections, not on the
// number of records: a title is shown with at most overview_title_limit
// characters, a file name, state or report period with at most
// overview_name_limit.
std::string build_overview_page(const overview_facts& facts);
constexpr size_t overview_title_limit = 100;
constexpr size_t overview_name_limit = 200;

// Appends text from the user's files as HTML text: & < > " ' escaped; valid
// UTF-8 kept; a byte that is not valid UTF-8 shown as its Latin-1
// character (0x80 to 0x9F as browsers read Latin-1, windows-1252);
// control characters shown as their control pictures (U+2400 ...), and
// what HTML does not allow in text as U+FFFD. At most `limit` characters
// are written, then "…" when the text is longer.
void append_html_text(std::string* out, std::string_view text, size_t limit = std::string_view::npos);

// Writes the page to its file: false when the write fails; true when none is open.
bool write_overview_page(whole_output& page, const overview_facts& facts);
