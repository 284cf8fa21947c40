// What every platform does alike, built on the platform's own calls.
#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {
// Where the memory handler writes, and what: set once per run.
struct memory_stop {
  std::FILE* out = nullptr;
  const char* message = "";
};
memory_stop memory_stop_target;
}  // namespace

void install_memory_stop(std::FILE* out, const char* message) {
  memory_stop_target = {out, message};
  std::set_new_handler([] {
    // Threads that count side by side may run out together: the first one
    // ends the program, the others wait for it to.
    static std::atomic_flag stopping;
    if (stopping.test_and_set())
      for (;;) stopping.wait(true);
    if (memory_stop_target.out) {
      std::fputs(memory_stop_target.message, memory_stop_target.out);
      std::fflush(memory_stop_target.out);
    }
    // No output file of the run is left half written: temporary files are
    // removed, and a file written in place holds nothing.
    abandon_output_targets(true);
    end_program_now(-1);
  });
}

std::string read_environment_text(const char* name) {
  const char* text = std::getenv(name);
  return text ? std::string(text) : std::string();
}

small_file_read read_small_file(const char* name, long long largest, std::string* text, file_identity* identity) {
  int handle = open_binary_file(name);
  if (handle < 0) return small_file_read::cannot_open;
  text->clear();
  // A file known to be too large is not read; room is made for any other
  // at once, so that its text is not copied as it grows (which would hold
  // it twice).
  const long long size = size_of_file(name);
  if (size > largest) {
    if (identity) *identity = identity_of_open_file(handle);
    return close_binary_file(handle) ? small_file_read::too_large : small_file_read::cannot_read;
  }
  if (size >= 0) text->reserve(static_cast<std::size_t>(size) + 1);
  char block[16 * 1024];
  long long got = 0;
  while ((got = read_binary_block(handle, block, sizeof block)) > 0 && static_cast<long long>(text->size()) <= largest)
    text->append(block, static_cast<std::size_t>(got));
  if (identity) *identity = identity_of_open_file(handle);
  bool closed = close_binary_file(handle);
  if (got < 0 || !closed) return small_file_read::cannot_read;
  if (static_cast<long long>(text->size()) > largest) return small_file_read::too_large;
  return small_file_read::done;
}
