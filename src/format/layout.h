// The fixed-column layout of foster care and adoption records.
#pragma once

constexpr int foster_care_elements = 66;
constexpr int adoption_elements = 37;

// Offsets of each element's first character; entry 0 is unused.
inline constexpr int foster_care_field_starts[foster_care_elements + 1] = {
    0,   0,   2,   8,   13,  25,  33,  41,  42,  48,  49,  50,  51,  52,
    53,  54,  55,  56,  57,  65,  67,  75,  83,  91,  99,  101, 102, 103,
    104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
    118, 119, 120, 121, 125, 129, 137, 145, 146, 150, 154, 160, 161, 167,
    168, 176, 184, 185, 186, 187, 188, 189, 190, 191, 192};
inline constexpr int adoption_field_starts[adoption_elements + 1] = {
    0,  0,  2,  8,  20, 21, 27, 28, 34, 35, 36, 37, 38,  39,  40,  41,  42, 46, 50,
    51, 59, 67, 75, 76, 80, 84, 90, 91, 97, 98, 99, 100, 101, 102, 103, 104, 105, 110};

// Elements 1 and 2 of both records are not counted: the report header shows
// the state code and the report period of a section's first record.
constexpr int state_code_element = 1;
constexpr int report_period_element = 2;

// The last element of each record ends at a fixed offset.
constexpr int foster_care_record_end = 197;
constexpr int adoption_record_end = 111;

struct field_span {
  int start;  // offset of the first character
  int end;    // offset just past the last character
};

// The field of an element: 'F' selects the foster care layout, any other
// report kind the adoption layout.
constexpr field_span find_field(char report_kind, int element_number) {
  const int* starts = adoption_field_starts;
  int last = adoption_elements, end_of_last = adoption_record_end;
  if (report_kind == 'F') {
    starts = foster_care_field_starts;
    last = foster_care_elements;
    end_of_last = foster_care_record_end;
  }
  if (element_number < 1 || element_number > last) return {0, 0};
  int start = starts[element_number];
  int end = element_number == last ? end_of_last : starts[element_number + 1];
  return {start, end};
}
