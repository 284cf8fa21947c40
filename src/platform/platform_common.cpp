// What every platform does alike, built on the platform's own calls.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <new>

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
