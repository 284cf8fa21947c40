// The record layout: the columns of every element of a foster care and an
// adoption record. The ground floor of the program: everything that reads a
// record finds its fields here.
#pragma once

// One element's columns, counted from 1, both ends included.
struct element_columns {
  int element;
  int first;
  int last;
};

// clang-format off
inline constexpr element_columns foster_care_layout[] = {
//  element first last
    { 1,   1,   2},
    { 2,   3,   8},
    { 3,   9,  13},
    { 4,  14,  25},
    { 5,  26,  33},
    { 6,  34,  41},
    { 7,  42,  42},
    { 8,  43,  48},
    { 9,  49,  49},
    {10,  50,  50},
    {11,  51,  51},
    {12,  52,  52},
    {13,  53,  53},
    {14,  54,  54},
    {15,  55,  55},
    {16,  56,  56},
    {17,  57,  57},
    {18,  58,  65},
    {19,  66,  67},
    {20,  68,  75},
    {21,  76,  83},
    {22,  84,  91},
    {23,  92,  99},
    {24, 100, 101},
    {25, 102, 102},
    {26, 103, 103},
    {27, 104, 104},
    {28, 105, 105},
    {29, 106, 106},
    {30, 107, 107},
    {31, 108, 108},
    {32, 109, 109},
    {33, 110, 110},
    {34, 111, 111},
    {35, 112, 112},
    {36, 113, 113},
    {37, 114, 114},
    {38, 115, 115},
    {39, 116, 116},
    {40, 117, 117},
    {41, 118, 118},
    {42, 119, 119},
    {43, 120, 120},
    {44, 121, 121},
    {45, 122, 125},
    {46, 126, 129},
    {47, 130, 137},
    {48, 138, 145},
    {49, 146, 146},
    {50, 147, 150},
    {51, 151, 154},
    {52, 155, 160},
    {53, 161, 161},
    {54, 162, 167},
    {55, 168, 168},
    {56, 169, 176},
    {57, 177, 184},
    {58, 185, 185},
    {59, 186, 186},
    {60, 187, 187},
    {61, 188, 188},
    {62, 189, 189},
    {63, 190, 190},
    {64, 191, 191},
    {65, 192, 192},
    {66, 193, 197},
};

inline constexpr element_columns adoption_layout[] = {
//  element first last
    { 1,   1,   2},
    { 2,   3,   8},
    { 3,   9,  20},
    { 4,  21,  21},
    { 5,  22,  27},
    { 6,  28,  28},
    { 7,  29,  34},
    { 8,  35,  35},
    { 9,  36,  36},
    {10,  37,  37},
    {11,  38,  38},
    {12,  39,  39},
    {13,  40,  40},
    {14,  41,  41},
    {15,  42,  42},
    {16,  43,  46},
    {17,  47,  50},
    {18,  51,  51},
    {19,  52,  59},
    {20,  60,  67},
    {21,  68,  75},
    {22,  76,  76},
    {23,  77,  80},
    {24,  81,  84},
    {25,  85,  90},
    {26,  91,  91},
    {27,  92,  97},
    {28,  98,  98},
    {29,  99,  99},
    {30, 100, 100},
    {31, 101, 101},
    {32, 102, 102},
    {33, 103, 103},
    {34, 104, 104},
    {35, 105, 105},
    {36, 106, 110},
    {37, 111, 111},
};
// clang-format on

constexpr int foster_care_elements = static_cast<int>(sizeof foster_care_layout / sizeof foster_care_layout[0]);
constexpr int adoption_elements = static_cast<int>(sizeof adoption_layout / sizeof adoption_layout[0]);

// Each table lists the elements in order, each starting right after the one
// before, from column 1.
template <int N>
constexpr bool layout_is_contiguous(const element_columns (&layout)[N]) {
  int next = 1;
  for (int i = 0; i < N; ++i) {
    if (layout[i].element != i + 1 || layout[i].first != next || layout[i].last < layout[i].first) return false;
    next = layout[i].last + 1;
  }
  return true;
}
static_assert(layout_is_contiguous(foster_care_layout) && layout_is_contiguous(adoption_layout),
              "every element follows the one before");

// Elements 1 and 2 of both records are not counted: the report header shows
// the state code and the report period of a section's first record.
constexpr int state_code_element = 1;
constexpr int report_period_element = 2;

// The offset just past a record's last element.
constexpr int foster_care_record_end = foster_care_layout[foster_care_elements - 1].last;
constexpr int adoption_record_end = adoption_layout[adoption_elements - 1].last;

struct field_span {
  int start;  // offset of the first character
  int end;    // offset just past the last character
};

// The field of an element: 'F' selects the foster care layout, any other
// report kind the adoption layout. {0, 0} for a number the record lacks.
constexpr field_span find_field(char report_kind, int element_number) {
  const element_columns* layout = report_kind == 'F' ? foster_care_layout : adoption_layout;
  const int count = report_kind == 'F' ? foster_care_elements : adoption_elements;
  if (element_number < 1 || element_number > count) return {0, 0};
  const element_columns& columns = layout[element_number - 1];
  return {columns.first - 1, columns.last};
}
