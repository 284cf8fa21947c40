// Talking to the console: prompts, answers and failure messages.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Writes text to a console stream; write errors are ignored.
void write_console(std::FILE* stream, std::string_view text);

// Writes the two messages of a failure that ends the run: the message with
// its file name in place of the %s, then "\nTerminating program.\n".
void write_failure(std::FILE* stream, std::string_view before, std::string_view name,
                   std::string_view after);

// Reads one word as formatted input reads a string: white space skipped,
// the word ends at the next white space. Empty when the input ends first.
std::string read_console_word(std::FILE* in);

// Makes sure standard input, output and error are open (the null device in
// place of a closed one), that a broken pipe does not end the program, and
// that a stop request (an interrupt, a termination or hang-up signal)
// removes the run's temporary files, writes "\nTerminating program.\n" to
// standard error and ends the program with status -1.
void prepare_console();
