#include "run/console.h"

#include <new>

#include "platform/platform.h"
#include "output/output_file.h"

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
  // The answer ends at its first NUL byte, for the open, the messages and the
  // report header alike.
  size_t nul = word.find('\0');
  if (nul != std::string::npos) word.resize(nul);
  return word;
}

void prepare_console() {
  prepare_console_streams();
  install_stop_handlers("\nTerminating program.\n");
}

[[noreturn]] void stop_out_of_memory() {
  static const char message[] = "\n       Insufficient memory !!!\n\n       Terminating program.\n";
  std::fwrite(message, 1, sizeof message - 1, console_out);
  std::fflush(console_out);
  // No output file of the run is left half written: temporary files are
  // removed, and a report written in place holds nothing.
  abandon_output_files(true);
  end_program_now(-1);
}

void install_memory_handler() {
  std::set_new_handler([] { stop_out_of_memory(); });
}
