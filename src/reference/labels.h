// The built-in value labels of coded elements and their label column widths.
#pragma once

#include <string>

#include "reference/reference_files.h"

// Stores the label of `code` for an element in *text, trailing blanks
// removed: its built-in label, or for the county code the county's name from
// the references. An element without labels leaves *text as it was (trailing
// blanks removed).
void find_value_label(const reference_data& references, char report_kind, int element_number, int code,
                      std::string* text);

// The label column width of an element; 0 for an element that has no label
// set (the printers raise anything below 13 to 13).
int find_label_width(char report_kind, int element_number);
