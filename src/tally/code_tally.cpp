/*
 * Turns one-character fields and single flag positions into counts held in a code_tally, then
 * answers the report's questions from those counts. Both counting routines cut their text from the
 * line and pass one character to count_code_character, which also records first appearances. The
 * query functions only read, so they may be called at any point between records.
 */
#include "tally/code_tally.h"

#include "tally/field.h"

void tally_code_field(line_text line, char report_kind, int element_number, code_tally& tally) {
  std::string_view text = cut_field(line, report_kind, element_number);
  // Coded fields are one character wide; a missing character counts as blank.
  count_code_character(tally, text.empty() ? 0 : static_cast<unsigned char>(text[0]));
}

void tally_code_position(line_text line, char report_kind, int position_number, code_tally& tally) {
  std::string_view text = cut_field(line, report_kind, position_number / 10);
  // The last digit is a zero-based offset: 83 reads element 8 at offset 3, its fourth character.
  size_t position = static_cast<size_t>(position_number % 10);
  count_code_character(tally, position < text.size() ? static_cast<unsigned char>(text[position]) : 0);
}

long long count_code_head(const code_tally& tally) {
  return static_cast<long long>(tally.counts[0] + tally.counts[static_cast<unsigned char>(' ')]);
}

long long count_code(const code_tally& tally, int code) {
  return static_cast<long long>(tally.counts[static_cast<unsigned char>('0' + code)]);
}

std::vector<unsigned char> find_invalid_codes(const code_tally& tally, int first_code, int last_code) {
  std::vector<unsigned char> invalid;
  // Walking seen_order instead of the 256 counts keeps the order of first appearance.
  for (int i = 0; i < tally.seen_distinct; ++i)
    if (!is_listed_code(tally.seen_order[i], first_code, last_code)) invalid.push_back(tally.seen_order[i]);
  return invalid;
}

long long count_code_records(const code_tally& tally) {
  std::uint64_t total = 0;
  for (std::uint64_t n : tally.counts) total += n;
  return static_cast<long long>(total);
}
