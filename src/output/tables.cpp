/*
 * Turns report sections into CSV rows collected in a text buffer, which goes to the output file in
 * large pieces. Opening queues the header row and each rendered section appends its rows. The
 * ready step must run before the file is put in place, since it hands over what is left in the
 * buffer.
 */
#include "output/tables.h"

#include <charconv>
#include <cstdio>

#include "format/report_kind.h"
#include "output/output_file.h"
#include "text/csv.h"

namespace {

// Rows are handed to the file in pieces of about this size.
constexpr size_t pending_limit = 64 * 1024;

void write_pending(frequency_tables& tables) {
  write_output_text(tables.file, tables.pending);
  tables.pending.clear();
}

// Mean and median rows leave the last field empty; the comma before it is still written, so they
// too have seven fields.
bool has_count(table_row_kind kind) { return kind != table_row_kind::mean && kind != table_row_kind::median; }

void write_row(frequency_tables& tables, const std::string& row_start, const section_row& row) {
  std::string& out = tables.pending;
  out += row_start;
  out += table_row_name(row.kind);
  out += ',';
  append_csv_field(&out, row.value);
  out += ',';
  append_csv_field(&out, row.label);
  out += ',';
  if (has_count(row.kind)) {
    // to_chars adds no NUL, so the length comes from the end pointer it returns.
    char digits[24];
    out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, row.count).ptr - digits));
  }
  out += '\n';
  if (out.size() >= pending_limit) write_pending(tables);
}

}  // namespace

void frequency_tables::render_section(const report_model& report, const section_model& section) {
  if (!file_open) return;
  // "report,element,title," of every row of the section.
  std::string row_start = std::string(report_title(report.kind)) + ",";
  append_csv_field(&row_start, section.label);
  row_start += ',';
  append_csv_field(&row_start, section.title);
  row_start += ',';
  row_cursor cursor(section, row_set::every);
  for (section_row row; cursor.next(&row);) write_row(*this, row_start, row);
}

bool open_tables_file(frequency_tables& tables, const std::string& name) {
  if (!open_output_file(tables.file, name, in_place_emptied::at_first_write)) return false;
  tables.file_open = true;
  append_csv_row(&tables.pending, {"report", "element", "title", "row", "value", "label", "frequency"});
  return true;
}

bool ready_tables_file(frequency_tables& tables) {
  if (!tables.file_open) return true;
  write_pending(tables);
  // A stream's error flag stays set, so a failed write of an earlier piece still shows here.
  return std::fflush(tables.file.stream) == 0 && !std::ferror(tables.file.stream);
}

output_file* find_tables_file(frequency_tables& tables) { return tables.file_open ? &tables.file : nullptr; }

void close_tables_file(frequency_tables& tables) {
  if (!tables.file_open) return;
  discard_output_file(tables.file);
  tables.file_open = false;
  // Rows left here would otherwise come before the header of the next file opened.
  tables.pending.clear();
}
