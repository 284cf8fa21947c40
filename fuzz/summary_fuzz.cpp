// libFuzzer target: hostile summaries, as --compare reads them. The input
// is one summary's text or two (summary_model.h tells how); each one read
// is checked, compared with itself and with the other both ways, its change
// table made and change rules judged on the comparison, and
// check_summary_input judges them all. A failed check prints what was
// wrong and aborts, so that libFuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "summary_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string problem =
      summary_model::check_summary_input(std::string_view(reinterpret_cast<const char*>(bytes), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "\nmorvel-fuzz-summary check failed: %s\n", problem.c_str());
    std::fflush(stderr);
    std::abort();
  }
  return 0;
}
