// The input data file, read line by line.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tally/field.h"
#include "tally/simd.h"

// Characters of a line that are kept for its fields; the rest of a longer
// line is passed over (no field reaches past offset 197).
constexpr int record_keep = 256;

// The input file of a run, read block by block: a regular file through
// memory maps of one window at a time, anything else (a pipe, a device)
// with reads into `buffer`. Lines are handed out as pointers into the
// block; a line that runs across the end of a block is put together in
// `carry`, of which only its first record_keep characters are kept.
struct input_file {
  input_file() = default;
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file();

  // The line last read, its number (every line of the file counted from 1)
  // and its first character (0 for an empty line and before the first
  // read): the section search looks at the line that ended the previous
  // section.
  line_text line;
  long long line_number = 0;
  char first_char = 0;

  int fd = -1;
  mapped_reading* mapping = nullptr;  // null when the file is read
  std::vector<char> buffer;          // the block of a file that is read
  const char* block = nullptr;       // the block: a window or the buffer
  size_t begin = 0;  // first unread byte of block
  size_t end = 0;    // one past the last valid byte of block
  bool at_end = false;
  bool failed = false;
  // Offset of the first NUL byte in the block at or after the line being
  // read (end when there is none), searched for when a line is not found
  // where the line before it ended; lines are read forward, so it only
  // moves on.
  size_t next_nul = 0;
  bool nul_searched = false;  // whether next_nul has been searched for
  // Where the last line read in a block had its line feed, counted from the
  // line's start (0 before one): the lines of a data file are mostly of one
  // length, so the next line is first looked for there. The check's level.
  size_t usual_line_end = 0;
  simd_level simd = simd_level::scalar;
  char carry[record_keep + 1];
  // The digest of every byte read, when one is asked for, made beside the
  // run; the count of bytes read.
  sha256_worker* digest = nullptr;
  long long bytes_read = 0;
  // Where the next block of a file that is read is read from, by a read at
  // that offset (which leaves the descriptor's own position alone); -1 for
  // reads from the descriptor's position. A reader of a part of the file
  // shares the descriptor of the whole file's reader.
  long long read_at = -1;
  bool shares_fd = false;
};

// Opens the input file. False when it cannot be opened or read. With
// `digest`, every byte read from the file, from the first, goes into a
// SHA-256 digest of it.
bool open_input_file(input_file& in, const char* name, bool digest = false);
// Reads the next line into in.line; false at the end of the file or on a
// read error (input_read_failed then tells which).
bool read_next_line(input_file& in);
// Whether a read failed, or the file shrank under the run's reading of it.
bool input_read_failed(const input_file& in);
// Which file the open input file is, for telling report names apart.
file_identity input_file_identity(const input_file& in);
// Whether the digest asked for at the open is under way (the platform may
// have none to give).
bool input_digest_started(const input_file& in);
// The size and SHA-256 of the whole input file.
struct input_digest {
  long long size = 0;
  unsigned char sha256[sha256_digest_size] = {};
};
// Reads what the run left of the input file (a run may end at a marker
// before the end of the file) into the digest asked for at the open, and
// ends it. False on a read error (input_read_failed then tells) or when
// the digest failed.
bool finish_input_digest(input_file& in, input_digest* result);
// The offset in the file of the next line to be read.
inline long long find_input_position(const input_file& in) {
  return in.bytes_read - static_cast<long long>(in.end - in.begin);
}
// Makes `part` read the open file of `whole` (a regular file) from byte
// `offset` on, by reads at an offset, beside `whole` and other parts; its
// line numbers count from 0 there.
void open_input_part(input_file& part, const input_file& whole, long long offset);
// From now on `in` (a regular file) reads its blocks by reads at an offset,
// so that parts may read the file beside it.
void read_input_at_offsets(input_file& in);
// Moves `in` on to the line at `offset` (at or after its position), the
// bytes between passed over (read into the digest when there is one).
// False when the file ends before it or a read fails.
bool skip_input_to(input_file& in, long long offset);
// Closes the input file; false when the close failed.
bool close_input_file(input_file& in);
