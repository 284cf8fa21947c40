#include "judge/rules.h"

#include <array>
#include <cctype>

#include "text/console_text.h"
#include "platform/platform.h"
#include "format/report_kind.h"
#include "model/section_model.h"
#include "tally/field.h"

namespace {

// A rules file holds a few dozen rules; anything much larger is not one.
constexpr long long largest_rules_file = 1 << 20;
constexpr int most_decimals = 4;
constexpr int most_whole_digits = 12;

const char* const field_names[] = {"report", "element", "measure", "limit", "level"};
constexpr size_t rule_fields = 5;

const char* const measure_names[rule_measure_count] = {"records",          "invalid", "not reported", "invalid count",
                                                       "unnamed counties", "shift",   "records change"};

// What each measure's limit looks like, for the message of a limit that
// does not fit.
const char* const limit_forms[rule_measure_count] = {
    "a count such as 5000, min 1000 or max 5000",
    "a share such as 2%",
    "a share such as 2%",
    "a count such as 5",
    "a share such as 2%",
    "percentage points such as 3pp",
    "a share such as 10%, min 5% or max 10%",
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Lower case, blanks at either end dropped and runs of blanks inside made
// one blank: "Foster  Care " gives "foster care".
std::string fold_words(std::string_view text) {
  std::string folded;
  for (char c : trim(text)) {
    if (is_blank(c)) {
      if (folded.back() != ' ') folded += ' ';
    } else {
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return folded;
}

// A field as a message quotes it: 'text', its control characters shown as
// \xHH.
std::string quote_field(std::string_view text) {
  std::string quoted = "'";
  quoted.append(escape_control_characters(text)).append("'");
  return quoted;
}

// One record of the file: where it starts and its fields.
struct csv_record {
  int line = 0;
  std::vector<std::string> fields;
};

std::string name_field(size_t index) {
  return index < rule_fields ? field_names[index] : std::to_string(index + 1);
}

// Reads the records of a CSV text (RFC 4180, either line end), passing
// over blank lines and lines that begin with '#'. Fields are trimmed of
// the blanks around them.
class csv_reader {
 public:
  csv_reader(std::string_view text, const std::string& file_name) : text_(text), file_name_(file_name) {}

  // The next record into *record: 1; 0 at the end of the text; -1 with the
  // problem in *problem.
  int read_record(csv_record* record, std::string* problem) {
    skip_passed_over_lines();
    if (at_ >= text_.size()) return 0;
    record->line = line_;
    record->fields.clear();
    for (;;) {
      std::string field;
      if (!read_field(&field, *record, problem)) return -1;
      record->fields.push_back(std::move(field));
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      end_line();
      return 1;
    }
  }

 private:
  bool at_line_end() const {
    return at_ >= text_.size() || text_[at_] == '\n' ||
           (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n');
  }

  void end_line() {
    if (at_ < text_.size() && text_[at_] == '\r') ++at_;
    if (at_ < text_.size() && text_[at_] == '\n') {
      ++at_;
      ++line_;
    }
  }

  void skip_blanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  }

  void skip_passed_over_lines() {
    while (at_ < text_.size()) {
      size_t start = at_;
      skip_blanks();
      if (at_line_end()) {
        end_line();
        continue;
      }
      if (text_[at_] == '#') {
        while (!at_line_end()) ++at_;
        end_line();
        continue;
      }
      at_ = start;
      return;
    }
  }

  bool read_field(std::string* field, const csv_record& record, std::string* problem) {
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == '"') return read_quoted_field(field, record, problem);
    size_t start = at_;
    while (!at_line_end() && text_[at_] != ',') ++at_;
    *field = std::string(trim(text_.substr(start, at_ - start)));
    return true;
  }

  bool read_quoted_field(std::string* field, const csv_record& record, std::string* problem) {
    int opened_on = line_;
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) {
        *problem = place(opened_on, record.fields.size()) + "a quoted field has no closing quote";
        return false;
      }
      char c = text_[at_++];
      if (c == '"') {
        if (at_ < text_.size() && text_[at_] == '"') {
          *field += '"';
          ++at_;
          continue;
        }
        break;
      }
      if (c == '\n') ++line_;
      *field += c;
    }
    *field = std::string(trim(*field));
    skip_blanks();
    if (!at_line_end() && text_[at_] != ',') {
      *problem = place(line_, record.fields.size()) + "text after the closing quote";
      return false;
    }
    return true;
  }

  std::string place(int line, size_t field) const {
    return file_name_ + ":" + std::to_string(line) + ":" + name_field(field) + ": ";
  }

  std::string_view text_;
  const std::string& file_name_;
  size_t at_ = 0;
  int line_ = 1;
};

// Every section label a report's catalogue can give, with its kind.
struct known_section {
  std::string label;  // as matched
  section_kind kind;
};

std::vector<known_section> list_known_sections(char report_kind) {
  std::vector<known_section> sections;
  for (const catalogue_entry& entry : find_catalogue(report_kind))
    if (entry.section != section_kind::none) sections.push_back({match_label(section_label(entry)), entry.section});
  return sections;
}

// Whether a text is an element label as headings show it: one to three
// digits and perhaps a race position's letter, a to f.
bool is_label_text(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && is_digit(text[digits])) ++digits;
  if (digits == 0 || digits > 3) return false;
  if (digits == text.size()) return true;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[digits])));
  return digits + 1 == text.size() && letter >= 'a' && letter <= 'f';
}

// Reads a limit into *limit: [min|max] NUMBER [UNIT]; the number has at
// most four decimals. Returns the unit ("", "%" or "pp"), or "?" when the
// text is not of that form.
std::string read_limit(std::string_view text, rule_limit* limit, bool* bound_given, bool* too_precise,
                       bool* too_large) {
  std::string folded = fold_words(text);
  std::string_view rest = folded;
  *bound_given = false;
  for (const char* word : {"min", "max"}) {
    std::string_view w = word;
    if (rest.substr(0, 3) == w && rest.size() > 3 && (rest[3] == ' ' || is_digit(rest[3]) || rest[3] == '.')) {
      *bound_given = true;
      limit->at_least = w == "min";
      rest = trim(rest.substr(3));
      break;
    }
  }
  size_t i = 0;
  int whole = 0, decimals = 0;
  long long digits = 0;
  while (i < rest.size() && is_digit(rest[i])) {
    if (whole > 0 || rest[i] != '0') ++whole;
    if (whole <= most_whole_digits) digits = digits * 10 + (rest[i] - '0');
    ++i;
  }
  size_t whole_end = i;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && is_digit(rest[i])) {
      if (++decimals <= most_decimals) digits = digits * 10 + (rest[i] - '0');
      ++i;
    }
    if (decimals == 0 && whole_end == 0) return "?";
  } else if (whole_end == 0) {
    return "?";
  }
  std::string_view number = rest.substr(0, i);
  std::string unit(trim(rest.substr(i)));
  if (unit != "" && unit != "%" && unit != "pp") return "?";
  *too_precise = decimals > most_decimals;
  *too_large = whole > most_whole_digits;
  limit->digits = digits;
  limit->decimals = decimals;
  limit->text = std::string(number) + unit;
  return unit;
}

// Checks a rule's limit against its measure. Returns "" or the problem.
std::string check_limit(std::string_view text, rule_measure measure, rule_limit* limit) {
  bool bound_given = false, too_precise = false, too_large = false;
  std::string unit = read_limit(text, limit, &bound_given, &too_precise, &too_large);
  const std::string quoted = quote_field(text);
  const int m = static_cast<int>(measure);
  std::string wanted = is_share_measure(measure) || measure == rule_measure::records_change ? "%"
                       : measure == rule_measure::shift                                     ? "pp"
                                                                                            : "";
  bool counted = wanted.empty();
  bool bounds_allowed = measure == rule_measure::records || measure == rule_measure::records_change;
  if (unit != wanted || (bound_given && !bounds_allowed) || (counted && limit->decimals > 0))
    return quoted + " is not a limit for " + measure_names[m] + ": write " + limit_forms[m];
  if (too_precise) return quoted + " has more than four decimals";
  if (too_large) return quoted + " is too large";
  long long hundred = 100;
  for (int d = 0; d < limit->decimals; ++d) hundred *= 10;
  if ((is_share_measure(measure) || measure == rule_measure::shift) && limit->digits > hundred)
    return quoted + " is more than 100" + (unit == "pp" ? "pp" : "%");
  return "";
}

// The report a rule's first field names: 'F', 'A', '*', or 0 for none.
char read_report(std::string_view text) {
  std::string folded = fold_words(text);
  if (folded == "foster care") return 'F';
  if (folded == "adoption") return 'A';
  if (folded == "*") return '*';
  return 0;
}

int read_measure(std::string_view text) {
  std::string folded = fold_words(text);
  for (int m = 0; m < rule_measure_count; ++m)
    if (folded == measure_names[m]) return m;
  return -1;
}


// Why a measure does not apply to a section that exists.
const char* explain_measure(rule_measure measure) {
  switch (measure) {
    case rule_measure::unnamed_counties:
      return "only Foster Care element 3 holds county codes";
    case rule_measure::shift:
      return "a race summary has no shift";
    default:
      return "a race summary has no invalid values";
  }
}

// Reads the rule of one record, checked against the reports' sections.
// Returns "" or the problem, with the field it is in in *field.
std::string read_rule(const csv_record& record, bool comparing, const std::vector<known_section> (&known)[2],
                      rule* out, size_t* field) {
  const std::vector<std::string>& f = record.fields;
  for (size_t i = rule_fields; i < f.size(); ++i)
    if (!f[i].empty()) {
      *field = i;
      return "more than five fields: a rule is report,element,measure,limit,level";
    }
  for (size_t i = 0; i < rule_fields; ++i)
    if (i >= f.size() || f[i].empty()) {
      *field = i;
      return i >= f.size() ? "missing: a rule is report,element,measure,limit,level" : "empty";
    }
  out->line = record.line;
  *field = 0;
  out->report = read_report(f[0]);
  if (!out->report) return quote_field(f[0]) + " is not a report: Foster Care, Adoption or *";

  *field = 1;
  out->element_text = f[1];
  if (f[1] != "*") {
    if (!is_label_text(f[1])) return quote_field(f[1]) + " is not an element label such as 07, 08a or 3, nor *";
    out->element = match_label(f[1]);
  }

  *field = 2;
  int m = read_measure(f[2]);
  if (m < 0)
    return quote_field(f[2]) +
           " is not a measure: invalid, not reported, invalid count, records, unnamed counties, shift or "
           "records change";
  out->measure = static_cast<rule_measure>(m);
  if (needs_comparison(out->measure) && !comparing) return std::string(measure_names[m]) + " needs --compare";
  if (is_report_measure(out->measure) && !out->element.empty()) {
    *field = 1;
    return std::string(measure_names[m]) + " is the report's own figure: its element must be *";
  }

  // The sections the rule names, and whether the measure applies to any.
  bool exists = out->element.empty(), applies = false;
  for (int r = 0; r < 2; ++r) {
    if (out->report != '*' && out->report != (r == 0 ? 'F' : 'A')) continue;
    for (const known_section& s : known[r]) {
      if (!out->element.empty() && s.label != out->element) continue;
      exists = true;
      if (is_report_measure(out->measure) || measure_applies_to(out->measure, s.kind)) applies = true;
    }
  }
  if (!exists) {
    *field = 1;
    if (out->report == '*') return "no report has element " + f[1];
    return std::string("the ") + report_title(out->report) + " report has no element " + f[1];
  }
  if (!applies) {
    if (out->element.empty())
      return std::string(measure_names[m]) + " applies to no section of the " + report_title(out->report) +
             " report: " + explain_measure(out->measure);
    return std::string(measure_names[m]) + " does not apply to element " + f[1] + ": " +
           explain_measure(out->measure);
  }

  *field = 3;
  std::string limit_problem = check_limit(f[3], out->measure, &out->limit);
  if (!limit_problem.empty()) return limit_problem;

  *field = 4;
  std::string level = fold_words(f[4]);
  if (level == "fail")
    out->level = rule_level::fail;
  else if (level == "warn")
    out->level = rule_level::warn;
  else
    return quote_field(f[4]) + " is not a level: warn or fail";
  return "";
}

bool is_header(const csv_record& record) {
  for (size_t i = 0; i < record.fields.size(); ++i) {
    std::string folded = fold_words(record.fields[i]);
    if (i < rule_fields ? folded != field_names[i] : !folded.empty()) return false;
  }
  return record.fields.size() >= rule_fields;
}

}  // namespace

std::string_view rule_measure_name(rule_measure measure) { return measure_names[static_cast<int>(measure)]; }

bool is_share_measure(rule_measure measure) {
  return measure == rule_measure::invalid || measure == rule_measure::not_reported ||
         measure == rule_measure::unnamed_counties;
}

bool is_report_measure(rule_measure measure) {
  return measure == rule_measure::records || measure == rule_measure::records_change;
}

bool needs_comparison(rule_measure measure) {
  return measure == rule_measure::shift || measure == rule_measure::records_change;
}

bool measure_applies_to(rule_measure measure, section_kind kind) {
  switch (measure) {
    case rule_measure::not_reported:
      return true;
    case rule_measure::unnamed_counties:
      return kind == section_kind::county;
    case rule_measure::invalid:
    case rule_measure::invalid_count:
    case rule_measure::shift:
      return kind != section_kind::race_summary;
    case rule_measure::records:
    case rule_measure::records_change:
      break;
  }
  return false;
}

std::string match_label(std::string_view label) {
  size_t zeros = 0;
  while (zeros + 1 < label.size() && label[zeros] == '0' && is_digit(label[zeros + 1])) ++zeros;
  std::string matched;
  for (char c : label.substr(zeros)) matched += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return matched;
}

bool parse_rules_text(std::string_view text, const std::string& file_name, bool comparing, rule_set* rules,
                      std::string* problem) {
  // Spreadsheets begin a UTF-8 file with a byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  rules->file_name = file_name;
  rules->rules.clear();
  const std::vector<known_section> known[2] = {list_known_sections('F'), list_known_sections('A')};
  // The name as the messages show it.
  const std::string shown_name = escape_control_characters(file_name);
  csv_reader reader(text, shown_name);
  csv_record record;
  bool header_read = false;
  for (;;) {
    int got = reader.read_record(&record, problem);
    if (got < 0) return false;
    if (got == 0) break;
    bool all_empty = true;
    for (const std::string& field : record.fields) all_empty = all_empty && field.empty();
    if (all_empty) continue;  // a spreadsheet's row of empty cells
    std::string place = shown_name + ":" + std::to_string(record.line) + ":";
    if (!header_read) {
      if (!is_header(record)) {
        *problem = place + "report: the first row must be the header report,element,measure,limit,level";
        return false;
      }
      header_read = true;
      continue;
    }
    rule r;
    size_t field = 0;
    std::string why = read_rule(record, comparing, known, &r, &field);
    if (why.empty()) {
      for (const rule& other : rules->rules)
        if (other.report == r.report && other.element == r.element && other.measure == r.measure &&
            other.level == r.level) {
          why = "the same report, element, measure and level as the rule on line " + std::to_string(other.line);
          field = 0;
        }
    }
    if (!why.empty()) {
      *problem = place + name_field(field) + ": " + why;
      return false;
    }
    rules->rules.push_back(std::move(r));
  }
  if (!header_read) {
    *problem = shown_name + ":1:report: no header row report,element,measure,limit,level";
    return false;
  }
  return true;
}

bool read_rules_file(const std::string& name, bool comparing, rule_set* rules, std::string* problem) {
  std::string text;
  switch (read_small_file(name.c_str(), largest_rules_file, &text, nullptr)) {
    case small_file_read::cannot_open:
    case small_file_read::cannot_read:
      *problem = escape_control_characters(name) + ": cannot be read";
      return false;
    case small_file_read::too_large:
      *problem = escape_control_characters(name) + ": more than 1 MiB, too large for a rules file";
      return false;
    case small_file_read::done:
      break;
  }
  return parse_rules_text(text, name, comparing, rules, problem);
}
