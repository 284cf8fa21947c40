// The files a run writes (reports and any other output): each appears under
// its name only when it is complete.
//
// open_output_file gives a stream to write; nothing appears under the name
// until commit_output_file, which puts the whole file there at once; after a
// failure or discard_output_file a file that had the name is as it was. A
// name that a rename would change in another way (a device, a file with more
// than one hard link or of another owner, a folder the run may not write
// to) is written in place, as a direct open would write it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct output_target;

// When a file written in place loses what it held: as it is opened, or only
// when its first text is written, so that a run that ends before leaves it
// as it was.
enum class in_place_emptied { at_open, at_first_write };

struct output_file {
  std::string name;             // the name as given
  std::FILE* stream = nullptr;  // where the file's text goes; null when not open
  output_target* target = nullptr;
  bool started = false;  // a file written in place has been emptied
};

// Opens `name` for writing: true, or false for every name a direct open for
// writing would fail on. An existing file is not touched, but for a file
// written in place emptied at_open.
bool open_output_file(output_file& file, const std::string& name, in_place_emptied when);
// Writes text to the file (emptying a file written in place first).
void write_output_text(output_file& file, std::string_view text);
// Writes text straight to the file, past its stream's buffer, for a file
// written in large pieces (see write_output_bytes); false when a write failed.
bool write_output_straight(output_file& file, std::string_view text);
// Puts the complete file under its name: true, or false when a write, the sync or
// the rename fails (then nothing is put in place). The file is closed.
bool commit_output_file(output_file& file);
// Puts several open files in place together: every one is flushed, synced
// and closed before the first is renamed over its name, and the renames are
// made with stop requests held. Returns the index of the file that failed,
// or `count` when all are in place; every file is closed either way. A
// failure before the first rename puts none in place; after one, *replaced
// gets the names that were (files written in place are not named).
std::size_t commit_output_files(output_file* const* files, std::size_t count, std::vector<std::string>* replaced);
// Has the disk keep the file's text before commit_output_file, which then
// waits for little: made on a helper thread while the run goes on, after
// the last text was written; nothing else uses the file meanwhile.
void settle_output_file(output_file& file);
// Drops what was written; the file is closed. Does nothing to a file that
// is not open.
void discard_output_file(output_file& file);

// An output written whole at the end of the run from one text (the overview
// page, the change table, the trend table): opened at the start, so that a
// name that cannot be written fails the run before any report, and a file
// written in place keeps what it held until the text is written.
struct whole_output {
  output_file file;
  bool open = false;
};

// Opens the output under `name` (the caller checks the name). False when it
// cannot be opened.
bool open_whole_output(whole_output& output, const std::string& name);
// Writes the text to the open output: false when the write fails.
bool write_whole_output(whole_output& output, std::string_view text);
// The file, its text written, for the run to put in place with its other
// outputs; null when none is open.
output_file* find_whole_output(whole_output& output);
// Ends the output: one that was not put in place is dropped, and a file of
// its name is left as it was.
void close_whole_output(whole_output& output);

// Removes the temporary files of every open output file, for a run that
// ends at once; files written in place are emptied when `empty_in_place`.
// Allocates nothing.
void abandon_output_files(bool empty_in_place);
