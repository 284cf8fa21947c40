// morvel-element-table: the manual's table of the input record's elements,
// made from the program's own record layout and element catalogue.
//
//   morvel-element-table                 writes the table to standard output
//   morvel-element-table --check FILE    exits 1 when FILE's table differs
//   morvel-element-table --write FILE    puts the table into FILE
//
// The table stands in FILE between the two marker lines below.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "format/catalogue.h"
#include "format/layout.h"

namespace {

const char begin_marker[] = "<!-- element table: made by tools/element_table.cpp, do not edit -->\n";
const char end_marker[] = "<!-- end of element table -->\n";

std::string range_text(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// What an element holds and how the report counts it, from its entries in
// the catalogue.
std::string describe_element(char report_kind, int element) {
  if (element == state_code_element) return "state code (report header)";
  if (element == report_period_element) return "report period (report header)";
  const catalogue_entry* positions = nullptr;
  int flags = 0;
  bool race = false;
  for (const catalogue_entry& e : find_catalogue(report_kind)) {
    if (e.kind == tally_kind::position && e.number / 10 == element) {
      if (!positions) positions = &e;
      ++flags;
    }
    if (e.kind == tally_kind::race_summary && e.number == element) race = true;
    if (e.number != element) continue;
    switch (e.kind) {
      case tally_kind::code:
        return "code " + range_text(e.first_code, e.last_code);
      case tally_kind::date:
        return "date, " + std::to_string(e.field_width) + " characters (" +
               std::string("YYYYMMDD").substr(0, static_cast<size_t>(e.field_width)) + ")";
      case tally_kind::value:
        if (e.section == section_kind::county) return "county code";
        if (e.section == section_kind::amount_bands) return "amount";
        return "value";
      default:
        break;
    }
  }
  if (positions)
    return std::string(race ? "race " : "") + "flag field, " + std::to_string(flags) + " flags " +
           range_text(positions->first_code, positions->last_code);
  return "not counted";
}

std::string make_record_table(char report_kind, const char* title, int elements) {
  std::string out = std::string("| ") + title + " element | First column | Last column | Kind |\n|---|---|---|---|\n";
  for (int element = 1; element <= elements; ++element) {
    field_span span = find_field(report_kind, element);
    out += "| " + std::to_string(element) + " | " + std::to_string(span.start + 1) + " | " +
           std::to_string(span.end) + " | " + describe_element(report_kind, element) + " |\n";
  }
  return out;
}

std::string make_tables() {
  return make_record_table('F', "Foster care", foster_care_elements) + "\n" +
         make_record_table('A', "Adoption", adoption_elements);
}

bool read_file(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tables = make_tables();
  if (argc == 1) {
    std::fputs(tables.c_str(), stdout);
    return 0;
  }
  const std::string mode = argv[1];
  if (argc != 3 || (mode != "--check" && mode != "--write")) {
    std::fprintf(stderr, "usage: %s [--check FILE | --write FILE]\n", argv[0]);
    return 2;
  }
  std::string text;
  if (!read_file(argv[2], &text)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
    return 2;
  }
  size_t begin = text.find(begin_marker);
  size_t end = begin == std::string::npos ? begin : text.find(end_marker, begin);
  if (end == std::string::npos) {
    std::fprintf(stderr, "%s: %s has no element table between its marker lines\n", argv[0], argv[2]);
    return 2;
  }
  begin += sizeof begin_marker - 1;
  if (mode == "--check") {
    if (text.compare(begin, end - begin, tables) == 0) return 0;
    std::fprintf(stderr, "%s: the element table in %s differs from the program's tables; run %s --write %s\n",
                 argv[0], argv[2], argv[0], argv[2]);
    return 1;
  }
  text.replace(begin, end - begin, tables);
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  return out.good() ? 0 : 2;
}
