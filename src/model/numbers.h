// Numbers as the outputs write them.
#pragma once

#include <string>

// Formats v with `places` decimals, right-aligned in at least `width`
// columns. The value is first rounded to 17 significant digits (as "%.16e"
// does), then that decimal text is rounded half away from zero, so 0.125
// with two decimals gives 0.13.
std::string format_fixed(double v, int places, int width);

// v rounded as format_fixed rounds it, as whole units of its last decimal
// place (3.456 with two decimals: 346): false for a number that is not
// finite, below 0, or of more than 15 digits so rounded.
bool round_fixed_units(double v, int places, long long* units);

// Formats v right-aligned in at least `width` columns ("%10ld").
std::string format_long(long long v, int width);

// A section's mean as every output but the report shows it: two decimals,
// no blanks around it ("3.45").
std::string format_mean(double mean);
