// The platform layer on POSIX systems.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

// --- The clock ---

bool read_local_time(std::time_t now, std::tm* local) { return localtime_r(&now, local) != nullptr; }

// --- The console ---

void prepare_console_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

void end_program_now(int status) { _exit(status); }

// --- File identity ---

namespace {

file_identity identity_of_status(const struct stat& st) {
  if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return {};
  return {true, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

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

bool same_file(const file_identity& a, const file_identity& b) {
  return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

// --- Reading files in binary ---

int open_binary_file(const char* name) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

long long read_binary_block(int handle, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = read(handle, buffer, size);
    if (got >= 0) return static_cast<long long>(got);
    if (errno != EINTR) return -1;
  }
}

bool close_binary_file(int handle) { return close(handle) == 0; }

std::FILE* open_binary_stream(const char* name) {
  std::FILE* stream = std::fopen(name, "rb");
  if (!stream) return nullptr;
  struct stat st;
  if (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

long long read_whole_line(std::FILE* stream, char** buffer, std::size_t* capacity) {
  return static_cast<long long>(getline(buffer, capacity, stream));
}

// --- Report files ---

void empty_open_stream(std::FILE* stream) {
  int fd = stream ? fileno(stream) : -1;
  if (fd >= 0 && ftruncate(fd, 0) != 0) {
    // nothing more can be done; the exit status still tells the failure
  }
}

// --- Names ---

void split_file_name(const std::string& name, std::string* folder, std::string* last) {
  size_t slash = name.rfind('/');
  *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  *last = slash == std::string::npos ? name : name.substr(slash + 1);
}

bool names_file(std::string_view last, std::string_view file_name) { return last == file_name; }

bool read_symbolic_link(const std::string& name, std::string* target) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
  ssize_t n = readlink(name.c_str(), text.data(), text.size());
  if (n <= 0 || static_cast<size_t>(n) >= text.size()) return false;
  text.resize(static_cast<size_t>(n));
  size_t slash = name.rfind('/');
  if (text[0] != '/' && slash != std::string::npos) text = name.substr(0, slash + 1) + text;
  *target = text;
  return true;
}
