/*
 * Moves plain text to and from the C streams the console uses, and sets those streams and the stop
 * handling up.
 */
#include "run/console.h"

#include "platform/platform.h"

// Written by length, so the text needs no closing NUL; a null stream is passed over.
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

std::string read_console_word(std::FILE* in) {
  std::string word;
  int c;
  do {
    c = std::fgetc(in);
  } while (c == ' ' || (c >= '\t' && c <= '\r'));
  while (c != EOF && c != ' ' && !(c >= '\t' && c <= '\r')) {
    word += static_cast<char>(c);
    c = std::fgetc(in);
  }
  // The white space that ended the word goes back, so a later reader still finds the line's end.
  if (c != EOF) std::ungetc(c, in);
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
