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

#include <cstdio>
#include <string>

struct output_target;

struct output_file {
  std::string name;             // the name as given
  std::FILE* stream = nullptr;  // where the file's text goes; null when not open
  output_target* target = nullptr;
};

// Opens `name` for writing: 1, or 0 for every name a direct open for
// writing would fail on. An existing file is not touched.
int open_output_file(output_file& file, const std::string& name);
// Puts the complete file under its name: 1, or 0 when a write, the sync or
// the rename fails (then nothing is put in place). The file is closed.
int commit_output_file(output_file& file);
// Drops what was written; the file is closed. Does nothing to a file that
// is not open.
void discard_output_file(output_file& file);

// Removes the temporary files of every open output file, for a run that
// ends at once; files written in place are emptied when `empty_in_place`.
// Allocates nothing.
void abandon_output_files(bool empty_in_place);
