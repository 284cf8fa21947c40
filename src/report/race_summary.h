#pragma once

// Writes the two-or-more-races summary of one race field (foster care 8, 52,
// 54; adoption 7, 25, 27); any other element writes nothing.
void print_race_summary(char report_kind, int element_number);
void print_race_summary_heading(int element_number);
