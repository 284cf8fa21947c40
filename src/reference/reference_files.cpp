#include "reference/reference_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/platform.h"
#include "tally/field.h"
#include "text/messages.h"

const char elements_file_name[] = "elements_race";
const char counties_file_name[] = "county_names";

namespace {

// Runs out of memory as operator new would: the run's memory handler, which
// ends the run.
[[noreturn]] void stop_for_memory() {
  if (std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

// A reference file read line by line, whole lines, line ends removed.
struct reference_reader {
  std::FILE* file = nullptr;
  char* buffer = nullptr;
  size_t capacity = 0;
  bool failed = false;
};

bool open_reference(const reference_data& references, reference_reader& r, const char* name) {
  // Binary: a Ctrl-Z byte is data; line ends are taken off below.
  r.file = open_binary_stream(reference_file_path(references, name).c_str());
  return r.file != nullptr;
}

// The next line's text: the line feed and a carriage return before it (or
// at the end of a last line) removed, cut at its first NUL. False at the end
// of the file or on a read error (failed is then set).
bool read_reference_line(reference_reader& r, std::string_view* line) {
  errno = 0;
  long long n = read_whole_line(r.file, &r.buffer, &r.capacity);
  if (n < 0) {
    if (errno == ENOMEM) stop_for_memory();
    if (std::ferror(r.file)) r.failed = true;
    return false;
  }
  size_t len = static_cast<size_t>(n);
  if (len > 0 && r.buffer[len - 1] == '\n') --len;
  if (len > 0 && r.buffer[len - 1] == '\r') --len;
  const void* nul = std::memchr(r.buffer, '\0', len);
  if (nul) len = static_cast<size_t>(static_cast<const char*>(nul) - r.buffer);
  *line = std::string_view(r.buffer, len);
  return true;
}

void close_reference(reference_reader& r) {
  if (r.file) std::fclose(r.file);
  std::free(r.buffer);
  r = reference_reader{};
}

int fail_reference(reference_data& references, reference_reader& r, const char* name) {
  close_reference(r);
  references.failed_file = name;
  return 0;
}

std::string_view line_part(std::string_view line, size_t start, size_t width) {
  if (start >= line.size()) return {};
  return line.substr(start, width);
}

const char* const race_categories[6] = {
    "American Indian or Alaska Native", "Asian", "Black or African American",
    "Native Hawaiian/Pac. Islander",    "White", "Unable to determine"};

void load_county_table(reference_data& references, reference_reader& r) {
  long long state = text_value(references.county_state_code);
  std::string_view line;
  int& county_count = references.county_count;
  while (county_count < county_table_size && read_reference_line(r, &line)) {
    long long code = text_value(line_part(line, 0, 5));
    if (code >= state * 1000 && code < state * 1000 + 1000) {
      county_entry& entry = references.county_table[county_count++];
      entry.county_code = code;
      entry.county_name = std::string(line_part(line, 6, std::string_view::npos));
    }
  }
}

}  // namespace

std::string build_race_position_title(int number) {
  const char* prefix = nullptr;
  int element = number / 10, position = number % 10;
  if (position <= 5) {
    if (element == 7 || element == 8) prefix = "Child's Race - ";
    if (element == 25) prefix = "Adoptive Mother's Race - ";
    if (element == 27) prefix = "Adoptive Father's Race - ";
    if (element == 52) prefix = "Race(1st Foster Caretaker) - ";
    if (element == 54) prefix = "Race(2nd Foster Caretaker) - ";
  }
  if (!prefix) return "??????Two or More Races";
  return std::string(prefix) + race_categories[position];
}

namespace {

// The title an elements_race line gives an element, when the line is the
// element's: it starts with the report kind and holds the number at
// offsets 2 and 3.
bool match_title_line(std::string_view line, char report_kind, int element_number, std::string* title) {
  if (line.empty() || line[0] != report_kind) return false;
  if (text_value(line_part(line, 2, 2)) != element_number) return false;
  *title = std::string(line_part(line, 5, std::string_view::npos));
  return true;
}

// The title an element has when no line names it: a race position gets its
// built title, an element an empty one.
std::string default_title(int element_number) {
  return element_number > 66 ? build_race_position_title(element_number) : std::string();
}

}  // namespace

bool load_element_title(reference_data& references, char report_kind, int element_number, std::string* title) {
  reference_reader r;
  if (!open_reference(references, r, elements_file_name)) return fail_reference(references, r, elements_file_name);
  *title = default_title(element_number);
  std::string_view line;
  while (read_reference_line(r, &line))
    if (match_title_line(line, report_kind, element_number, title)) break;
  if (r.failed) return fail_reference(references, r, elements_file_name);
  close_reference(r);

  if (!open_reference(references, r, counties_file_name)) return fail_reference(references, r, counties_file_name);
  if (!references.county_table_loaded) {
    load_county_table(references, r);
    if (r.failed) return fail_reference(references, r, counties_file_name);
    references.county_table_loaded = true;
  }
  close_reference(r);
  return true;
}

bool read_element_titles(reference_data& references, char report_kind, const std::vector<int>& numbers,
                         std::vector<std::string>* titles) {
  titles->assign(numbers.size(), std::string());
  std::vector<bool> found(numbers.size(), false);
  reference_reader r;
  if (!open_reference(references, r, elements_file_name)) return fail_reference(references, r, elements_file_name);
  std::string_view line;
  while (read_reference_line(r, &line))
    for (size_t i = 0; i < numbers.size(); ++i)
      if (!found[i]) found[i] = match_title_line(line, report_kind, numbers[i], &(*titles)[i]);
  if (r.failed) return fail_reference(references, r, elements_file_name);
  close_reference(r);
  for (size_t i = 0; i < numbers.size(); ++i)
    if (!found[i]) (*titles)[i] = default_title(numbers[i]);
  return true;
}

void set_county_state(reference_data& references, std::string_view state_code) {
  references.county_state_code = state_code;
}

const char* failed_reference_file(const reference_data& references) { return references.failed_file; }

std::string reference_file_path(const reference_data& references, const char* file_name) {
  return references.folder.empty() ? std::string(file_name) : join_file_name(references.folder, file_name);
}

std::string missing_reference_hint(const reference_data& references, const char* file_name) {
  if (references.looked_in.empty()) return {};
  std::string folders;
  for (size_t i = 0; i < references.looked_in.size(); ++i) {
    if (i > 0) folders += ", ";
    folders += references.looked_in[i];
  }
  const bool counties = std::string_view(file_name) == counties_file_name;
  return fill_message(counties ? message_id::counties_hint : message_id::elements_hint, {folders});
}
