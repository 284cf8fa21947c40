// The platform layer on POSIX systems: the clock, numbers, the console and
// the names of the working folder, the program's folder and symbolic links.
// The rest is in sources of its own: platform_posix_reading.cpp (opening
// and mapping files), platform_posix_output.cpp (output targets),
// platform_posix_threads.cpp (helper threads), platform_posix_signals.cpp
// (the signal handlers) and platform_posix_digest.cpp (SHA-256), with what
// they share in platform_posix_internal.h.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <string>

// --- The clock ---

bool read_local_time(std::time_t now, std::tm* local) { return localtime_r(&now, local) != nullptr; }

// --- Numbers ---

void format_seventeen_digits(double v, char (&text)[seventeen_digits_size]) {
  *std::to_chars(text, text + seventeen_digits_size - 1, v, std::chars_format::scientific, 16).ptr = '\0';
}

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

// A terminal window stays open after the program ends.
bool console_window_is_own() { return false; }

// --- Names (the rest in platform_posix_files.cpp) ---

std::string working_folder() {
  std::string name(4096, '\0');
  for (;;) {
    if (getcwd(name.data(), name.size())) {
      name.resize(std::strlen(name.c_str()));
      return name;
    }
    if (errno != ERANGE || name.size() > (1u << 20)) return ".";
    name.resize(name.size() * 2);
  }
}

std::string program_folder() {
  std::string executable;
  if (!read_symbolic_link("/proc/self/exe", &executable)) return {};
  std::string folder, last;
  split_file_name(executable, &folder, &last);
  return folder;
}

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
