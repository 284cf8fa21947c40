#include "tally/code_tally.h"

#include "tally/field.h"

void tally_code_field(char report_kind, int element_number, code_tally& tally, int first_code,
                      int last_code) {
  std::string_view text = cut_field(report_kind, element_number);
  // Coded fields are one character wide; a missing character counts as blank.
  unsigned char c = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  count_code_character(tally, c, first_code, last_code);
}

void tally_code_position(char report_kind, int position_number, code_tally& tally,
                         int first_code, int last_code) {
  std::string_view text = cut_field(report_kind, position_number / 10);
  size_t position = static_cast<size_t>(position_number % 10);
  unsigned char c = position < text.size() ? static_cast<unsigned char>(text[position]) : 0;
  count_code_character(tally, c, first_code, last_code);
}

long long count_code_records(const code_tally& tally, int first_code, int last_code) {
  long long total = tally.head;
  for (int code = first_code; code <= last_code; ++code) total += tally.code_counts[code];
  for (int i = 0; i < tally.invalid_distinct; ++i) total += tally.invalid_counts[tally.invalid_order[i]];
  return total;
}
