/*
 * Takes the stream of report rows and feeds two independent uses: CSV rows gathered in pending and
 * passed to the file in pieces, and per-section sums kept in reports. open_tables_file and
 * keep_section_summaries each switch one on and set rows_wanted, so one of them has to come before
 * attach_tables, which attaches nothing otherwise. start_section sets up row_start and the current
 * section that later rows rely on. At the end ready_tables_file empties the buffer before the file
 * is put in place, and close_tables_file drops the file if it was not.
 */
#include "output/tables.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "output/csv.h"
#include "output/output_file.h"

namespace {

// Rows are handed to the file in pieces of about this size.
constexpr size_t pending_limit = 64 * 1024;

report_summary& summary_of(frequency_tables& tables, char report_kind) {
  return tables.reports[report_kind == 'F' ? 0 : 1];
}

void write_pending(frequency_tables& tables) {
  write_output_text(tables.file, tables.pending);
  tables.pending.clear();
}

void write_row(frequency_tables& tables, table_row_kind kind, std::string_view value, std::string_view label, const long long* frequency) {
  std::string& out = tables.pending;
  out += tables.row_start;
  out += table_row_name(kind);
  out += ',';
  append_csv_field(&out, value);
  out += ',';
  append_csv_field(&out, label);
  out += ',';
  if (frequency) {
    // A long long needs at most 20 characters with its sign, so to_chars cannot run out of room.
    char digits[24];
    out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, *frequency).ptr - digits));
  }
  out += '\n';
  // The size is checked after a whole row, so a row is not split between pieces; pending can pass
  // the limit by part of one row.
  if (out.size() >= pending_limit) write_pending(tables);
}

void add_to_summary(frequency_tables& tables, table_row_kind kind, long long frequency) {
  // Guards back() below: start_report clears in_section because its new report has no sections
  // yet.
  if (!tables.keep_summaries || !tables.report || !tables.in_section) return;
  add_to_counts(tables.report->sections.back(), kind, frequency);
  // Every section of a report counts every record of its section.
  if (kind == table_row_kind::total && tables.report->sections.size() == 1) tables.report->records = frequency;
}

}  // namespace

void frequency_tables::start_report(char report_kind, std::string_view state, std::string_view report_period) {
  frequency_tables& tables = *this;
  if (!tables.rows_wanted) return;
  // Each kind has one slot, emptied here, so a second report of a kind replaces the first.
  tables.report = &summary_of(tables, report_kind);
  *tables.report = report_summary{};
  tables.report->written = true;
  tables.report->state = state;
  tables.report->report_period = report_period;
  tables.in_section = false;
}

void frequency_tables::start_section(char report_kind, std::string_view label, std::string_view title,
                                     bool race_summary) {
  frequency_tables& tables = *this;
  if (!tables.rows_wanted) return;
  if (tables.file_open) {
    tables.row_start = report_kind == 'F' ? "Foster Care," : "Adoption,";
    append_csv_field(&tables.row_start, label);
    tables.row_start += ',';
    append_csv_field(&tables.row_start, title);
    tables.row_start += ',';
  }
  if (tables.keep_summaries) {
    if (!tables.report) tables.report = &summary_of(tables, report_kind);
    section_summary s;
    s.label = label;
    s.title = title;
    s.race_summary = race_summary;
    tables.report->sections.push_back(std::move(s));
  }
  tables.in_section = true;
}

void frequency_tables::add_row(table_row_kind kind, std::string_view value, std::string_view label,
                               long long frequency) {
  frequency_tables& tables = *this;
  if (!tables.rows_wanted) return;
  // The address marks the frequency as present: 0 is written as 0, while add_number passes null
  // and leaves the field empty.
  if (tables.file_open) write_row(tables, kind, value, label, &frequency);
  add_to_summary(tables, kind, frequency);
}

void frequency_tables::add_number(table_row_kind kind, std::string_view value) {
  frequency_tables& tables = *this;
  if (!tables.rows_wanted) return;
  if (tables.file_open) write_row(tables, kind, value, {}, nullptr);
}

int open_tables_file(frequency_tables& tables, const std::string& name) {
  if (!open_output_file(tables.file, name, in_place_emptied::at_first_write)) return 0;
  tables.file_open = true;
  tables.rows_wanted = true;
  append_csv_row(&tables.pending, {"report", "element", "title", "row", "value", "label", "frequency"});
  return 1;
}

void keep_section_summaries(frequency_tables& tables) {
  tables.keep_summaries = true;
  tables.rows_wanted = true;
}

void attach_tables(frequency_tables& tables, row_stream& rows) {
  if (tables.rows_wanted) attach_row_sink(rows, &tables);
}

const report_summary& find_report_summary(const frequency_tables& tables, char report_kind) {
  return tables.reports[report_kind == 'F' ? 0 : 1];
}

int ready_tables_file(frequency_tables& tables) {
  if (!tables.file_open) return 1;
  write_pending(tables);
  // ferror also reports a failure in an earlier piece, which write_pending does not look at.
  return std::fflush(tables.file.stream) == 0 && !std::ferror(tables.file.stream);
}

output_file* find_tables_file(frequency_tables& tables) { return tables.file_open ? &tables.file : nullptr; }

void close_tables_file(frequency_tables& tables) {
  if (!tables.file_open) return;
  discard_output_file(tables.file);
  // rows_wanted stays set, so sums go on being kept; file_open alone stops the CSV rows.
  tables.file_open = false;
  tables.pending.clear();
}
