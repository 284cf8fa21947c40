// The fixed-column layout of foster care and adoption records.
#pragma once

constexpr int foster_care_elements = 66;
constexpr int adoption_elements = 37;

// Offsets of each element's first character; entry 0 is unused.
extern const int foster_care_field_starts[foster_care_elements + 1];
extern const int adoption_field_starts[adoption_elements + 1];

struct field_span {
  int start;  // offset of the first character
  int end;    // offset just past the last character
};

// The field of an element: 'F' selects the foster care layout, any other
// report kind the adoption layout.
field_span find_field(char report_kind, int element_number);
