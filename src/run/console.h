// Talking to the console: prompts, answers and failure messages.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "text/messages.h"

// Writes text to a console stream; write errors are ignored.
void write_console(std::FILE* stream, std::string_view text);

// The progress line on the console output while nothing follows it. In the
// command-line forms the run ends it with a line end before a text on the
// other stream and at its end, so that neither a message nor the shell's
// prompt goes on with it; the prompt-driven run leaves it open, as it
// always has.
struct progress_line {
  std::FILE* out = nullptr;
  bool open = false;  // written, to be ended, and nothing after it yet
};

// Ends the line on its stream, when still open, before a text on `stream`:
// a text on the console output itself begins with its own line end.
void end_progress_line(progress_line& line, std::FILE* stream);

// Writes the two messages of a failure that ends the run, each after a
// line end: the message (which may hold more lines), then "Terminating
// program." and its line end.
void write_failure(progress_line& line, std::FILE* stream, std::string_view message);

// The failure message of a report or file name: "\nUnable to open Input
// file NAME." and the like, with the name as given.
void write_name_failure(progress_line& line, std::FILE* stream, message_id id, std::string_view name);

// Reads one word as formatted input reads a string: white space skipped,
// the word ends at the next white space. Empty when the input ends first.
std::string read_console_word(std::FILE* in);

// Makes sure standard input, output and error are open (the null device in
// place of a closed one), that a broken pipe does not end the program, and
// that a stop request (an interrupt, a termination or hang-up signal)
// removes the run's temporary files, writes "\nTerminating program.\n" to
// standard error and ends the program with status -1.
void prepare_console();
