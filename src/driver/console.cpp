/*
 * Carries the program's console text through three replaceable streams and handles conditions that
 * could cut a run short. Messages go through write_console, which skips null streams and empty
 * text, and typed words come back through read_console_word. The out-of-memory path ends the
 * process itself instead of returning to its caller.
 */
#include "driver/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <new>

#include "report/format.h"

std::FILE* console_in = stdin;
std::FILE* console_out = stdout;
std::FILE* console_err = stderr;

void write_console(std::FILE* stream, std::string_view text) {
  if (stream && !text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

void write_failure(std::FILE* stream, std::string_view before, std::string_view name,
                   std::string_view after) {
  write_console(stream, before);
  write_console(stream, name);
  write_console(stream, after);
  write_console(stream, "\nTerminating program.\n");
  std::fflush(stream);
}

// Skips leading blanks, where '\t' to '\r' spans tab through carriage return, and pushes the
// delimiter back for the next read. End of input before a word gives an empty string.
std::string read_console_word() {
  std::string word;
  int c;
  do {
    c = std::fgetc(console_in);
  } while (c == ' ' || (c >= '\t' && c <= '\r'));
  while (c != EOF && c != ' ' && !(c >= '\t' && c <= '\r')) {
    word += static_cast<char>(c);
    c = std::fgetc(console_in);
  }
  if (c != EOF) std::ungetc(c, console_in);
  return word;
}

void prepare_console() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      // open takes the lowest free descriptor, usually fd itself. Filling 0 to 2 keeps a file
      // opened later from receiving console output.
      int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

[[noreturn]] void stop_out_of_memory() {
  static const char message[] = "\n       Insufficient memory !!!\n\n       Terminating program.\n";
  std::fwrite(message, 1, sizeof message - 1, console_out);
  std::fflush(console_out);
  // The report of the pass holds nothing: drop whatever is buffered for it.
  if (report_file) {
    int fd = fileno(report_file);
    if (fd >= 0 && ftruncate(fd, 0) != 0) {
      // nothing more can be done; the status still tells the failure
    }
  }
  // Bypasses stdio's flush at exit, which would write the buffered report text into the file just
  // truncated.
  _exit(255);
}

void install_memory_handler() {
  std::set_new_handler([] { stop_out_of_memory(); });
}
