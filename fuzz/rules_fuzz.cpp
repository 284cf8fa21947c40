// libFuzzer target: hostile rules files. The input is a rules file's text,
// read with and without a comparison, and bytes that make the figures its
// rules are judged on (rules_model.h tells how); check_rules_input judges
// what was read and the verdict. A failed check prints what was wrong and
// aborts, so that libFuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rules_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string problem =
      rules_model::check_rules_input(std::string_view(reinterpret_cast<const char*>(bytes), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "\nmorvel-fuzz-rules check failed: %s\n", problem.c_str());
    std::fflush(stderr);
    std::abort();
  }
  return 0;
}
