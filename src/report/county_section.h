#pragma once

// Writes the county section of foster care element 3. Returns 0 when a
// reference file could not be read.
int print_county_section();
