// The calls the POSIX systems and the browser's WebAssembly build make
// alike: file identities, reading files in binary, and file names. Built
// into both (the browser's C library is a POSIX one).
#include "platform/platform.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// --- File identity ---

namespace {

// Only regular files and folders get an identity; a pipe, terminal or device gets the empty one.
file_identity identity_of_status(const struct stat& st) {
  if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return {};
  return {true, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

// stat follows symbolic links, so a link and the file it leads to give the same identity.
file_identity identity_of_name(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? identity_of_status(st) : file_identity{};
}

file_identity identity_of_open_file(int handle) {
  struct stat st;
  return handle >= 0 && fstat(handle, &st) == 0 ? identity_of_status(st) : file_identity{};
}

file_identity identity_of_stream(std::FILE* stream) {
  return stream ? identity_of_open_file(fileno(stream)) : file_identity{};
}

// Inode numbers are unique only within one file system, so the device must agree too. An unknown
// identity matches nothing, not even another unknown one.
bool same_file(const file_identity& a, const file_identity& b) {
  return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

// --- Reading files in binary ---

long long read_binary_block(int handle, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = read(handle, buffer, size);
    if (got >= 0) return static_cast<long long>(got);
    // A signal that arrives before any byte is read gives EINTR, which is no failure: the read is
    // made again. 0 means the end of the file.
    if (errno != EINTR) return -1;
  }
}

long long read_binary_block_at(int handle, long long offset, char* buffer, std::size_t size) {
  for (;;) {
    // pread leaves the handle's own position alone, so read_binary_block carries on where it was.
    ssize_t got = pread(handle, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<long long>(got);
    if (errno != EINTR) return -1;
  }
}

long long size_of_open_file(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

bool close_binary_file(int handle) { return close(handle) == 0; }

std::FILE* open_binary_stream(const char* name) {
  std::FILE* stream = std::fopen(name, "rb");
  if (!stream) return nullptr;
  struct stat st;
  // fopen can succeed on a folder, with only the later reads failing, so a folder is refused here.
  if (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

long long read_whole_line(std::FILE* stream, char** buffer, std::size_t* capacity) {
  // getline may reallocate *buffer, so it must be null or come from malloc, and the caller frees
  // it. The count includes the newline; -1 means end or error.
  return static_cast<long long>(getline(buffer, capacity, stream));
}

// --- Names ---

void split_file_name(const std::string& name, std::string* folder, std::string* last) {
  // "a/b" gives "a" and "b", "/b" gives "/" and "b", "b" gives "." and "b", and "a/" gives "a" and
  // an empty last part.
  size_t slash = name.rfind('/');
  *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  *last = slash == std::string::npos ? name : name.substr(slash + 1);
}

bool names_file(std::string_view last, std::string_view file_name) { return last == file_name; }

// "/?" is a file name here, as any other.
bool names_help_switch(std::string_view) { return false; }

std::string join_file_name(const std::string& folder, const std::string& last) {
  if (folder.empty() || folder.back() == '/') return folder + last;
  return folder + "/" + last;
}

long long size_of_file(const char* name) {
  struct stat st;
  // read_small_file takes -1 as size unknown and still reads, up to its limit.
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}
