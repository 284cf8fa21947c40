// The two reports of a data file: the letter that names each, its place in
// a run's outputs, its title, the end of its report's name in the one-name
// form, and the marker line that opens its section of the file; and the
// markers that end a section.
#pragma once

#include <string_view>

struct report_kind_facts {
  char letter;           // 'F' foster care, 'A' adoption
  int index;             // 0, 1: its place among a run's outputs
  const char* title;     // "Foster Care", "Adoption"
  const char* name_end;  // "-foster-care.txt": INPUT's stem and this name its report
  char section_marker;   // the first character of the line that opens its section
};

constexpr report_kind_facts report_kind_table[2] = {
    {'F', 0, "Foster Care", "-foster-care.txt", '@'},
    {'A', 1, "Adoption", "-adoption.txt", '$'},
};

// The reports, in the order a run writes them, by their letter.
constexpr char report_kinds[2] = {'F', 'A'};

// The facts of a report by its letter ('F', any other letter adoption).
constexpr const report_kind_facts& find_report_kind(char letter) {
  return report_kind_table[letter == 'F' ? 0 : 1];
}
constexpr int report_index(char letter) { return find_report_kind(letter).index; }
// A report's name as its header shows it: "Foster Care" or "Adoption".
constexpr const char* report_title(char letter) { return find_report_kind(letter).title; }

// The report whose section a marker line opens; 0 for any other line.
constexpr char find_marked_report(char first_char) {
  for (const report_kind_facts& k : report_kind_table)
    if (k.section_marker == first_char) return k.letter;
  return 0;
}

// Whether a line that begins with this character ends the section under way
// (the adoption marker, and the file's other two markers).
constexpr bool ends_section(char first_char) {
  return first_char == '$' || first_char == '#' || first_char == '%';
}
