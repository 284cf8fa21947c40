/*
 * Holds the wording of the console messages and turns a row into finished text. message_text finds
 * a row by its enum value, and fill_message starts from that text and puts the caller's values in
 * place of its braced words. join_texts strings pieces together with no separator. Nothing here
 * writes to the console: the functions return text for the caller to print.
 */
#include "text/messages.h"

// Rows must stand in the order of message_id, because message_text uses the enum value as the
// index and does not look at the id field. A new message needs its enumerator and its row at the
// same position, and the size raised here and in the header.
const console_message console_messages[34] = {
    {message_id::prompt_input, "prompt_input", " Enter Input File Name       :  "},
    {message_id::prompt_foster_care, "prompt_foster_care", " Enter Name of the output File for Foster Care :  "},
    {message_id::prompt_adoption, "prompt_adoption", " Enter Name of the output File for Adoption    :  "},
    {message_id::progress, "progress", "      Processing File..............."},
    {message_id::terminating, "terminating", "Terminating program."},
    {message_id::input_unopened, "input_unopened", "Unable to open Input file {FILE}."},
    {message_id::no_delimiters, "no_delimiters", "No Delimiters found in the Input file {FILE}."},
    {message_id::report_unopened, "report_unopened", "Unable to open {REPORT} report file {FILE}."},
    {message_id::report_unwritten, "report_unwritten", "Unable to write {REPORT} report file {FILE}."},
    {message_id::output_unopened, "output_unopened", "Unable to open {OUTPUT} {FILE}."},
    {message_id::output_unwritten, "output_unwritten", "Unable to write {OUTPUT} {FILE}."},
    {message_id::already_replaced, "already_replaced", "Already replaced: {FILES}."},
    {message_id::refused_input, "refused_input", "{FILE} is the input file."},
    {message_id::refused_reference, "refused_reference", "{FILE} is a reference file."},
    {message_id::refused_other_report, "refused_other_report", "{FILE} is the other report."},
    {message_id::refused_rules, "refused_rules", "{FILE} is the rules file."},
    {message_id::refused_previous, "refused_previous", "{FILE} is the previous summary."},
    {message_id::refused_report, "refused_report", "{FILE} is a report."},
    {message_id::refused_output, "refused_output", "{FILE} is another output."},
    {message_id::previous_unread, "previous_unread", "Unable to read previous summary {FILE}: {WHY}."},
    {message_id::elements_hint, "elements_hint",
     "elements_race holds the element titles and county_names the county names; looked in: {FOLDERS}."},
    {message_id::counties_hint, "counties_hint",
     "county_names holds the county names and elements_race the element titles; looked in: {FOLDERS}."},
    {message_id::reference_folder, "reference_folder", "Reference files: {FOLDER}"},
    {message_id::wrote_size, "wrote_size", "Wrote {FILE} ({SIZE} bytes)."},
    {message_id::wrote, "wrote", "Wrote {FILE}."},
    {message_id::late_stop, "late_stop", "A stop request came after every output was in place; nothing was lost."},
    {message_id::out_of_memory, "out_of_memory", "       Insufficient memory !!!"},
    {message_id::out_of_memory_end, "out_of_memory_end", "       Terminating program."},
    {message_id::press_enter, "press_enter", "Press Enter to close this window."},
    {message_id::usage_problem, "usage_problem", "morvel-freq: {PROBLEM}"},
    {message_id::try_help, "try_help", "Try 'morvel-freq --help'."},
    {message_id::history_unread, "history_unread", "Unable to read earlier summary {FILE}: {WHY}."},
    {message_id::history_left_out, "history_left_out", "Left out earlier summary {FILE}: {KEPT} is of the same period {PERIOD}."},
    {message_id::refused_history, "refused_history", "{FILE} is an earlier summary."},
};

// The view points at a string literal, so it stays valid for the whole run.
std::string_view message_text(message_id id) { return console_messages[static_cast<int>(id)].text; }

std::string join_texts(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) joined += part;
  return joined;
}

// Values are matched by position, not by the word in the braces, so rewording a row so that its
// words change order means reordering the values at its callers. For wrote_size with "a.csv" and
// "120", the first pass copies "Wrote " and "a.csv", the second " (" and "120", and the third the
// rest, " bytes)."
std::string fill_message(message_id id, std::initializer_list<std::string_view> values) {
  const std::string_view text = message_text(id);
  std::string filled;
  const std::string_view* next = values.begin();
  for (size_t at = 0; at < text.size();) {
    size_t open = text.find('{', at);
    size_t close = open == std::string_view::npos ? open : text.find('}', open);
    // With no complete braced word or no value left, the rest is copied as it stands; surplus
    // values are ignored. This check also keeps next from being read past the end.
    if (close == std::string_view::npos || next == values.end()) {
      filled += text.substr(at);
      break;
    }
    filled += text.substr(at, open - at);
    filled += *next++;
    // Continues after the brace in the table's text, so braces inside an inserted value, such as a
    // file name, are not filled in turn.
    at = close + 1;
  }
  return filled;
}
