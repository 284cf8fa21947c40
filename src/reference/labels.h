// The built-in value labels of coded elements and their label column widths.
#pragma once

// Stores the label of `code` for the current element (the one the last
// load_element_title made current) in current_text, trailing blanks removed.
void find_value_label(int code);

// The label column width of the current element; 0 for an element that has
// no label set (the printers raise anything below 13 to 13).
int find_label_width();
