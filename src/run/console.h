// Talking to the console: prompts, answers and failure messages.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "text/messages.h"

// Writes text to a console stream; write errors are ignored.
void write_console(std::FILE* stream, std::string_view text);

// Writes the two messages of a failure that ends the run, each after a
// line end: the message (which may hold more lines), then "Terminating
// program." and its line end.
void write_failure(std::FILE* stream, std::string_view message);

// The failure message of a report or file name: "\nUnable to open Input
// file NAME." and the like, with the name as given.
void write_name_failure(std::FILE* stream, message_id id, std::string_view name);

// Reads one word as formatted input reads a string: white space skipped,
// the word ends at the next white space. Empty when the input ends first.
std::string read_console_word(std::FILE* in);

// Makes sure standard input, output and error are open (the null device in
// place of a closed one), that a broken pipe does not end the program, and
// that a stop request (an interrupt, a termination or hang-up signal)
// removes the run's temporary files, writes "\nTerminating program.\n" to
// standard error and ends the program with status -1.
void prepare_console();
