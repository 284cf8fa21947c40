// Rows of comma-separated values (RFC 4180) for the run's CSV outputs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Appends one row and its line end to *out: the fields separated by commas,
// a field holding a comma, a double quote, a carriage return or a line feed
// put in double quotes with its quotes doubled.
void append_csv_row(std::string* out, std::initializer_list<std::string_view> fields);

// Appends one field, quoted where it must be, with nothing around it.
void append_csv_field(std::string* out, std::string_view field);
