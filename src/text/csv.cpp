/*
 * Builds CSV rows by appending to the caller's string, quoting a field only where its content
 * requires it.
 */
#include "text/csv.h"

void append_csv_field(std::string* out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(field);
    return;
  }
  out->push_back('"');
  for (char c : field) {
    // Doubles an inner quote: a"b is written as "a""b".
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

void append_csv_row(std::string* out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out->push_back(',');
    append_csv_field(out, field);
    first = false;
  }
  out->push_back('\n');
}
