// The platform layer: everything the program asks of the operating system.
// One header, a POSIX source and a Windows source, chosen by the build; the
// rest of the program is portable C++ and calls only what is declared here.
// File names are narrow strings throughout (the ANSI code page on Windows).
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

// --- The clock ---

// The local time of `now`; false when the platform cannot convert it.
bool read_local_time(std::time_t now, std::tm* local);

// --- The console ---

// Opens the null device in place of a closed standard input, output or
// error, and keeps a broken pipe from ending the program.
void prepare_console_streams();

// Ends the program at once with `status`, flushing nothing.
[[noreturn]] void end_program_now(int status);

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

// Opens a file as a stream for reading line by line, in binary; null when
// it cannot be opened or is a folder.
std::FILE* open_binary_stream(const char* name);
// Reads the next whole line into *buffer (grown with malloc/realloc as
// needed), line feed included, and returns its length; -1 at the end of the
// file or on an error (errno is ENOMEM when memory ran out).
long long read_whole_line(std::FILE* stream, char** buffer, std::size_t* capacity);

// --- Report files ---

// Empties an open file (the report of a run stopped by memory exhaustion).
void empty_open_stream(std::FILE* stream);

// --- Names ---

// Splits a file name into its folder (the working folder "." when the name
// has none) and its last component.
void split_file_name(const std::string& name, std::string* folder, std::string* last);
// Whether a last component names the file `file_name` of its folder, as the
// file system compares names.
bool names_file(std::string_view last, std::string_view file_name);
// When `name` is a symbolic link, puts the name it points to (relative to
// the link's folder) into *target and returns true.
bool read_symbolic_link(const std::string& name, std::string* target);
