/*
 * Cuts fields out of a record line, sorts their text into blank, numeric or other, and reads
 * numbers from it.
 */
#include "tally/field.h"

#include "format/layout.h"

std::string_view cut_field(line_text line, char report_kind, int element_number) {
  field_span span = find_field(report_kind, element_number);
  return cut_span(line, span.start, span.end - span.start);
}

int classify_field(std::string_view text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i == n) return field_blank;
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    ++digits;
    ++i;
  }
  if (i < n) {
    // Rejects a text whose first character after the blanks is no digit, and one like "12A".
    if (text[i] != ' ' || digits == 0) return field_not_numeric;
    while (i < n) {
      if (text[i] != ' ') return field_not_numeric;
      ++i;
    }
  }
  // The two are equal only if no blank was skipped on either side.
  return digits == n ? field_all_digits : field_padded_digits;
}

bool is_blank(std::string_view text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

long long text_value(std::string_view text) {
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    // Once v has eighteen digits, further ones are passed over, which keeps v below 10^18 and
    // within long long.
    if (v < 100000000000000000LL) v = v * 10 + (text[i] - '0');
    ++i;
  }
  return negative ? -v : v;
}
