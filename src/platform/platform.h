// The platform layer: everything the program asks of the operating system.
// One header, a POSIX source and a Windows source, chosen by the build; the
// rest of the program is portable C++ and calls only what is declared here.
// File names are narrow strings throughout (the ANSI code page on Windows).
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

// --- The clock ---

// The local time of `now`; false when the platform cannot convert it.
bool read_local_time(std::time_t now, std::tm* local);

// --- Numbers ---

// v, finite and not negative, with 17 significant digits in scientific form
// ("3.3333333333333331e-01"), correctly rounded, into text (NUL-terminated).
// Every platform gives the same digits: the C++ library's to_chars where it
// converts floating point, the C library's "%.16e" where it rounds exactly.
constexpr std::size_t seventeen_digits_size = 32;
void format_seventeen_digits(double v, char (&text)[seventeen_digits_size]);

// --- The console ---

// Opens the null device in place of a closed standard input, output or
// error, and keeps a broken pipe from ending the program.
void prepare_console_streams();

// Ends the program at once with `status`, flushing nothing.
[[noreturn]] void end_program_now(int status);

// Whether the program sits alone in a console window that was opened for it
// (started from Explorer, or by a file dropped on it) and talks to that
// window through both standard input and output: a window that closes as
// soon as the program ends. Never on POSIX systems.
bool console_window_is_own();

// Whether an argument is the system's own way of asking for the usage text
// besides --help and -h: "/?" on Windows; none elsewhere.
bool names_help_switch(std::string_view arg);

// --- File identity ---

// Which file a name or an open file is: device and inode on POSIX, volume
// serial number and file index on Windows. Only regular files and folders
// are known; anything else (a device, a missing file) is not.
struct file_identity {
  bool known = false;
  unsigned long long volume = 0;
  unsigned long long index = 0;
};

file_identity identity_of_name(const char* name);
file_identity identity_of_open_file(int handle);
file_identity identity_of_stream(std::FILE* stream);

// Two identities name the same file when both are known and equal.
bool same_file(const file_identity& a, const file_identity& b);

// --- Reading files in binary ---

// Opens a file for reading, without any text-mode translation (a Ctrl-Z
// byte is data). -1 when it cannot be opened or is a folder.
int open_binary_file(const char* name);
// Reads up to `size` bytes: the count read, 0 at the end of the file, -1 on
// a read error.
long long read_binary_block(int handle, char* buffer, std::size_t size);
// Closes the file; false when the close failed.
bool close_binary_file(int handle);

// How reading a small file whole ended.
enum class small_file_read { done, cannot_open, cannot_read, too_large };
// Reads the file `name` whole into *text, when it holds at most `largest`
// bytes; its identity goes to *identity when that is not null.
small_file_read read_small_file(const char* name, long long largest, std::string* text, file_identity* identity);

// A regular file read through memory maps of one window at a time, where
// the platform maps files; each platform source defines it.
struct mapped_reading;
// Starts reading an open file (open_binary_file) through maps, from its
// first byte; null when it is not a regular file or the platform does not
// map files (read it with read_binary_block).
mapped_reading* start_mapped_reading(int handle);
// Unmaps the window before and maps the next one of at most `size` bytes
// (a multiple of 2 MB) into *data: the count mapped, 0 at the end of the
// file, -1 when it cannot be mapped or the file is now shorter than what
// was read. With `keep`, the window before stays mapped until
// release_kept_window (or the next map) lets it go, for a reader on another
// thread to finish it.
long long map_next_window(mapped_reading* reading, const char** data, std::size_t size, bool keep = false);
void release_kept_window(mapped_reading* reading);
// Whether a page of the window went missing while it was read (the file
// shrank): such pages read as zeros, and what was read is not the file.
bool mapped_window_lost(const mapped_reading* reading);
// Unmaps the window and frees the reading (null does nothing); the file
// stays open.
void end_mapped_reading(mapped_reading* reading);

// The size in bytes of an open regular file; -1 for anything else.
long long size_of_open_file(int handle);
// Reads up to `size` bytes from `offset` on, leaving the file's own
// position as it was, so that several threads may read one file at once:
// the count read, 0 at the end of the file, -1 on a read error.
long long read_binary_block_at(int handle, long long offset, char* buffer, std::size_t size);
// Makes the next window of a mapped reading (map_next_window) start at the
// multiple of 2 MB at or before `offset`, which it returns: the bytes
// before it are passed over unmapped.
long long skip_mapped_reading(mapped_reading* reading, long long offset);

// Opens a file as a stream for reading line by line, in binary; null when
// it cannot be opened or is a folder.
std::FILE* open_binary_stream(const char* name);
// Reads the next whole line into *buffer (grown with malloc/realloc as
// needed), line feed included, and returns its length; -1 at the end of the
// file or on an error (errno is ENOMEM when memory ran out).
long long read_whole_line(std::FILE* stream, char** buffer, std::size_t* capacity);

// --- Names ---

// Splits a file name into its folder (the working folder "." when the name
// has none) and its last component.
void split_file_name(const std::string& name, std::string* folder, std::string* last);
// Whether a last component names the file `file_name` of its folder, as the
// file system compares names.
bool names_file(std::string_view last, std::string_view file_name);
// The folder name and a last component joined into one name.
std::string join_file_name(const std::string& folder, const std::string& last);
// The working folder's full name; "." when it cannot be found.
std::string working_folder();
// The folder of the running program's executable; empty when it cannot be
// found.
std::string program_folder();
// The size in bytes of the regular file a name leads to; -1 for anything
// else (a missing file, a folder, a device).
long long size_of_file(const char* name);
// When `name` is a symbolic link, puts the name it points to (relative to
// the link's folder) into *target and returns true.
bool read_symbolic_link(const std::string& name, std::string* target);

// --- Output files put in place whole ---
//
// A file the run writes is made as a temporary file in the folder of the file
// it replaces and renamed over that file once it is complete, so that a
// failed or stopped run leaves a file that had the name as it was. A name
// that is a symbolic link replaces the file the link names. A name that a
// rename would change in another way (not a regular file, more than one hard
// link, another owner, a folder the run may not write to) is written in place,
// as a direct open would write it.

// An output file being written; each platform source defines it.
struct output_target;

// Opens `name` for writing as text: the same names open and fail as with a
// direct open for writing, and an existing file is not touched yet (a file
// written in place is emptied by start_output_target). Null when it cannot
// be opened; otherwise *stream is where its text goes.
output_target* open_output_target(const char* name, std::FILE** stream);
// Empties a file written in place, as a direct open for writing empties it;
// called once, before the first text goes to the stream. A temporary file
// is empty already.
void start_output_target(output_target* target);
// Whether the target writes its name in place (it has nothing to rename).
bool writes_in_place(const output_target* target);
// Writes bytes past the stream's buffer, after what went to the stream:
// straight to the file on POSIX, where the system is also asked every few MB
// to start writing to the disk what was written, so that the sync at the end
// waits only for the rest; on Linux, past the first few MB of a file to be
// put in place, by a thread of its own, to which the bytes are copied (the
// call then returns before they are written); through the stream elsewhere.
// False when a write failed (one handed over earlier, for the thread); the
// target then fails to be put in place too.
bool write_output_bytes(output_target* target, const void* data, std::size_t size);
// Flushes, syncs and closes the stream and renames the temporary file over
// the name (a file written in place is flushed and closed). Stop requests
// are held while the temporary file is named and while it is renamed, not
// while it syncs: one that arrives then ends the run as soon as the sync
// returns. False when any of it fails: the temporary file is then removed.
// Frees the target.
bool commit_output_target(output_target* target);
// The first step of putting several targets in place together: flushes,
// syncs and closes the stream (a file written in place is flushed and
// closed). Stop requests are not held while it syncs: one that arrives ends
// the run as soon as the sync returns. False when any of it fails; the
// target is then still to be discarded.
bool sync_output_target(output_target* target);
// Has the disk keep what was written to a target to be renamed into place
// (its stream flushed, its file synced), so that commit_output_target,
// which then makes no second sync, waits for little; a file written in
// place is left to the commit. Made on a helper thread while the run's
// thread does other work: nothing else may use the target, and no more text
// goes to it, from the call on. A failure is kept: the target then fails to
// be put in place.
void settle_output_target(output_target* target);
// The second step: renames the temporary file of every synced target over
// its name, in order, with stop requests held from the first rename to the
// last. Returns how many were put in place (`count` when all were); the one
// whose rename failed and every later one have their temporary files
// removed. Frees every target.
std::size_t rename_output_targets(output_target* const* targets, std::size_t count);
// Closes the stream and removes the temporary file. Frees the target.
void discard_output_target(output_target* target);
// Removes the temporary file of every target neither committed nor
// discarded, and empties the files written in place that were started when
// `empty_in_place`.
// Allocates nothing and is safe in a signal handler.
void abandon_output_targets(bool empty_in_place);
// From now on an interrupt or termination request (SIGINT, SIGTERM, SIGHUP;
// Ctrl-C, Ctrl-Break or closing the console on Windows) removes the
// temporary files, writes `message` (a text that lives for the whole run)
// to standard error and ends the program with status -1. A request the
// program was started to ignore stays ignored.
void install_stop_handlers(const char* message);
// For the run's last commit, the one after which every output is in place:
// from the renames of the next commit on (commit_output_target or
// rename_output_targets), a stop request no longer ends the program but is
// kept for end_stop_deferral to tell. A request that came before those
// renames began still ends the program, as one always does.
void defer_stop_requests();
// Ends what defer_stop_requests began, before the run returns: true when a
// stop request came while stop requests were deferred. That request is
// taken: it never ends the program. From here on a request ends the program
// again. False, and nothing done, when none were deferred.
bool end_stop_deferral();

// Installs the handler for running out of memory (the new-handler): it
// writes `message` (a text that lives for the whole run) to `out`, removes
// the temporary files of the open output targets (a file written in place
// is emptied) and ends the program with status -1.
void install_memory_stop(std::FILE* out, const char* message);

// --- SHA-256 ---
//
// The system's own implementation: OpenSSL's libcrypto on POSIX, BCrypt on
// Windows. Bytes go in as they come; the digest is the same however they
// are cut into pieces.

constexpr std::size_t sha256_digest_size = 32;

// A digest under way; each platform source defines it.
struct sha256_digest;

// Starts a digest; null when the system cannot make one.
sha256_digest* start_sha256_digest();
// Adds `size` bytes. A failure of the system is kept and told by the finish.
void add_to_sha256_digest(sha256_digest* digest, const void* data, std::size_t size);
// Ends the digest: its bytes in `out`; false when the system failed. Frees
// the digest.
bool finish_sha256_digest(sha256_digest* digest, unsigned char (&out)[sha256_digest_size]);
// Frees a digest that is not to be finished (null does nothing).
void drop_sha256_digest(sha256_digest* digest);

// A digest made beside the run: on a thread of its own where the platform
// has threads, else as the bytes are handed over. Bytes handed over must
// stay as they are until the worker is waited for.
struct sha256_worker;

// Starts a worker and its digest; null when the system cannot make one.
sha256_worker* start_sha256_worker();
// Hands the next `size` bytes to the worker (after waiting for the bytes
// handed over before).
void hand_to_sha256_worker(sha256_worker* worker, const void* data, std::size_t size);
// Waits until the worker has taken in every byte handed over.
void wait_for_sha256_worker(sha256_worker* worker);
// Waits, ends the digest (its bytes in `out`; false when the system failed)
// and frees the worker.
bool finish_sha256_worker(sha256_worker* worker, unsigned char (&out)[sha256_digest_size]);
// Waits, drops the digest and frees the worker (null does nothing).
void drop_sha256_worker(sha256_worker* worker);

// --- Threads of the count ---

// How many processors the program may run on; at least 1.
int count_processors();
// Runs work(0) to work(count - 1) side by side, each on a thread of its own
// (work(0) on the calling thread), and returns when all have ended. Where
// no thread can be had (the web page has none), the calling thread runs the
// work one after another, in order. The threads hold stop requests: the
// run's own thread takes them.
void run_side_by_side(int count, const std::function<void(int)>& work);

// --- The environment ---

// The value of the environment variable `name`; empty when it is not set.
std::string read_environment_text(const char* name);
