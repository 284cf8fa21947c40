/*
 * Writes to and reads from the console for a run. Failure messages pass through one routine that
 * first ends an open progress line, so the order of texts on the two streams stays readable.
 * Answers are read a word at a time.
 */
#include "run/console.h"

#include "platform/platform.h"

void write_console(std::FILE* stream, std::string_view text) {
  if (stream && !text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

void end_progress_line(progress_line& line, std::FILE* stream) {
  if (!line.open) return;
  line.open = false;
  // The line counts as ended even here, because the text about to follow on this stream brings its
  // own line end.
  if (stream == line.out) return;
  write_console(line.out, "\n");
  std::fflush(line.out);
}

void write_failure(progress_line& line, std::FILE* stream, std::string_view message) {
  end_progress_line(line, stream);
  write_console(stream, "\n");
  write_console(stream, message);
  write_console(stream, "\n");
  write_console(stream, message_text(message_id::terminating));
  write_console(stream, "\n");
  std::fflush(stream);
}

void write_name_failure(progress_line& line, std::FILE* stream, message_id id, std::string_view name) {
  write_failure(line, stream, fill_message(id, {name}));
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
  // The white space after the word goes back, so the line end of the last answer is still there
  // for wait_for_enter to pass over.
  if (c != EOF) std::ungetc(c, in);
  // The answer ends at its first NUL byte, for the open, the messages and the
  // report header alike.
  size_t nul = word.find('\0');
  if (nul != std::string::npos) word.resize(nul);
  return word;
}

void prepare_console() {
  prepare_console_streams();
  // Kept for as long as the handlers may run.
  static const std::string stop_text = join_texts({"\n", message_text(message_id::terminating), "\n"});
  install_stop_handlers(stop_text.c_str());
}
