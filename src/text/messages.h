// The program's console messages, as one table: every text the run writes
// to the console around its reports, each row named, with its words in
// braces ({FILE}) standing for what the run puts in their place. The code
// writes them from here, and docs/messages.md explains each row; a test
// holds the two to each other.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

enum class message_id {
  prompt_input,
  prompt_foster_care,
  prompt_adoption,
  progress,
  terminating,
  input_unopened,
  no_delimiters,
  report_unopened,
  report_unwritten,
  output_unopened,
  output_unwritten,
  already_replaced,
  refused_input,
  refused_reference,
  refused_other_report,
  refused_rules,
  refused_previous,
  refused_report,
  refused_output,
  previous_unread,
  elements_hint,
  counties_hint,
  reference_folder,
  wrote_size,
  wrote,
  late_stop,
  out_of_memory,
  out_of_memory_end,
  press_enter,
  usage_problem,
  try_help,
  history_unread,
  history_left_out,
  refused_history,
};

struct console_message {
  message_id id;
  const char* name;  // as docs/messages.md names the row
  const char* text;  // as the console shows it, {WORDS} filled in
};

// Every row, in the order of message_id.
extern const console_message console_messages[34];

// The row's text as it stands in the table.
std::string_view message_text(message_id id);

// The parts one after the other: a message with the line ends around it.
std::string join_texts(std::initializer_list<std::string_view> parts);

// The row's text with each {WORD} replaced by the next of `values`, in
// order; a word with no value left stays as it is.
std::string fill_message(message_id id, std::initializer_list<std::string_view> values = {});
