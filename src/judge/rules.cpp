#include "judge/rules.h"

#include <array>
#include <cctype>
#include <optional>

#include "text/console_text.h"
#include "platform/platform.h"
#include "format/report_kind.h"
#include "judge/judged_file.h"
#include "model/section_model.h"
#include "tally/field.h"

namespace {

// A rules file holds a few dozen rules; anything much larger is not one.
constexpr long long largest_rules_file = 1 << 20;
constexpr int most_decimals = 4;
constexpr int most_whole_digits = 12;

const char* const field_names[] = {"report", "element", "measure", "limit", "level"};
constexpr size_t rule_fields = 5;

// Where a measure applies: to every section, to every section but a race
// summary (which has no invalid values and no shift), to the county section
// only, or to the report itself.
enum class measure_scope { every_section, not_race_summary, county_section, report };

// Everything about one measure, a row each, in the order of rule_measure.
struct measure_facts {
  rule_measure measure;
  const char* name;        // as a rules file and the verdict write it
  const char* unit;        // of its limit: "", "%" or "pp"
  bool share;              // a share of the section's records
  bool needs_comparison;   // judged on the comparison with an earlier run
  bool bounds_allowed;     // its limit may say min or max
  bool at_most_hundred;    // its limit may not pass 100
  measure_scope scope;
  const char* limit_form;  // for the message of a limit that does not fit
  const char* not_applying;  // why it does not apply to a section outside its scope
  bool needs_history;        // judged on the earlier summaries of --history
};

const measure_facts measure_table[rule_measure_count] = {
    {rule_measure::records, "records", "", false, false, true, false, measure_scope::report,
     "a count such as 5000, min 1000 or max 5000", "", false},
    {rule_measure::invalid, "invalid", "%", true, false, false, true, measure_scope::not_race_summary,
     "a share such as 2%", "a race summary has no invalid values", false},
    {rule_measure::not_reported, "not reported", "%", true, false, false, true, measure_scope::every_section,
     "a share such as 2%", "", false},
    {rule_measure::invalid_count, "invalid count", "", false, false, false, false, measure_scope::not_race_summary,
     "a count such as 5", "a race summary has no invalid values", false},
    {rule_measure::unnamed_counties, "unnamed counties", "%", true, false, false, true, measure_scope::county_section,
     "a share such as 2%", "only Foster Care element 3 holds county codes", false},
    {rule_measure::shift, "shift", "pp", false, true, false, true, measure_scope::not_race_summary,
     "percentage points such as 3pp", "a race summary has no shift", false},
    {rule_measure::records_change, "records change", "%", false, true, true, false, measure_scope::report,
     "a share such as 10%, min 5% or max 10%", "", false},
    {rule_measure::invalid_rise, "invalid rise", "pp", false, false, false, true, measure_scope::not_race_summary,
     "percentage points such as 2pp", "a race summary has no invalid values", true},
};

const measure_facts& find_measure_facts(rule_measure measure) { return measure_table[static_cast<int>(measure)]; }

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space_or_tab(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space_or_tab(text.back())) text.remove_suffix(1);
  return text;
}

// Lower case, blanks at either end dropped and runs of blanks inside made
// one blank: "Foster  Care " gives "foster care".
std::string fold_words(std::string_view text) {
  std::string folded;
  for (char c : trim(text)) {
    if (is_space_or_tab(c)) {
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

  enum class outcome { record, end, problem };

  // The next record into *record; the end of the text; or a problem, in
  // *problem.
  outcome read_record(csv_record* record, std::string* problem) {
    skip_passed_over_lines();
    if (at_ >= text_.size()) return outcome::end;
    record->line = line_;
    record->fields.clear();
    for (;;) {
      std::string field;
      if (!read_field(&field, *record, problem)) return outcome::problem;
      record->fields.push_back(std::move(field));
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      end_line();
      return outcome::record;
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
    while (at_ < text_.size() && is_space_or_tab(text_[at_])) ++at_;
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

// A limit as a rules file writes it, before it is checked against its
// measure.
struct written_limit {
  rule_limit limit;
  std::string unit;          // "", "%" or "pp"
  bool bound_given = false;  // it said min or max
  bool too_precise = false;  // more than four decimals
  bool too_large = false;    // more than twelve whole digits
};

// Takes "min" or "max" from the start of a folded limit.
std::string_view take_bound(std::string_view rest, written_limit* w) {
  for (std::string_view word : {"min", "max"}) {
    if (rest.substr(0, 3) == word && rest.size() > 3 && (rest[3] == ' ' || is_digit(rest[3]) || rest[3] == '.')) {
      w->bound_given = true;
      w->limit.at_least = word == "min";
      return trim(rest.substr(3));
    }
  }
  return rest;
}

// Reads a limit: [min|max] NUMBER [UNIT], the number with at most four
// decimals kept; nothing when the text is not of that form.
std::optional<written_limit> read_limit(std::string_view text) {
  const std::string folded = fold_words(text);
  written_limit w;
  const std::string_view rest = take_bound(folded, &w);
  size_t i = 0;
  int whole = 0, decimals = 0;
  long long digits = 0;
  for (; i < rest.size() && is_digit(rest[i]); ++i) {
    if (whole > 0 || rest[i] != '0') ++whole;
    if (whole <= most_whole_digits) digits = digits * 10 + (rest[i] - '0');
  }
  const size_t whole_end = i;
  if (i < rest.size() && rest[i] == '.') {
    for (++i; i < rest.size() && is_digit(rest[i]); ++i)
      if (++decimals <= most_decimals) digits = digits * 10 + (rest[i] - '0');
    if (decimals == 0 && whole_end == 0) return std::nullopt;
  } else if (whole_end == 0) {
    return std::nullopt;
  }
  w.unit = trim(rest.substr(i));
  if (w.unit != "" && w.unit != "%" && w.unit != "pp") return std::nullopt;
  w.too_precise = decimals > most_decimals;
  w.too_large = whole > most_whole_digits;
  w.limit.digits = digits;
  w.limit.decimals = decimals;
  w.limit.text = std::string(rest.substr(0, i)) + w.unit;
  return w;
}

// Checks a rule's limit against its measure. Returns "" or the problem.
std::string check_limit(std::string_view text, rule_measure measure, rule_limit* limit) {
  const measure_facts& facts = find_measure_facts(measure);
  const std::string quoted = quote_field(text);
  const std::optional<written_limit> w = read_limit(text);
  const bool counted = *facts.unit == '\0';
  if (!w || w->unit != facts.unit || (w->bound_given && !facts.bounds_allowed) ||
      (counted && w->limit.decimals > 0))
    return quoted + " is not a limit for " + facts.name + ": write " + facts.limit_form;
  if (w->too_precise) return quoted + " has more than four decimals";
  if (w->too_large) return quoted + " is too large";
  *limit = w->limit;
  long long hundred = 100;
  for (int d = 0; d < limit->decimals; ++d) hundred *= 10;
  if (facts.at_most_hundred && limit->digits > hundred) return quoted + " is more than 100" + facts.unit;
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

// The measure a rule's third field names, or nothing.
std::optional<rule_measure> read_measure(std::string_view text) {
  const std::string folded = fold_words(text);
  for (const measure_facts& facts : measure_table)
    if (folded == facts.name) return facts.measure;
  return std::nullopt;
}

// What is wrong with a rule, and the field it is in.
struct rule_problem {
  std::string text;
  size_t field = 0;
};

// A record of other than five fields, or with an empty one.
std::optional<rule_problem> check_fields(const std::vector<std::string>& f) {
  for (size_t i = rule_fields; i < f.size(); ++i)
    if (!f[i].empty()) return rule_problem{"more than five fields: a rule is report,element,measure,limit,level", i};
  for (size_t i = 0; i < rule_fields; ++i)
    if (i >= f.size() || f[i].empty())
      return rule_problem{i >= f.size() ? "missing: a rule is report,element,measure,limit,level" : "empty", i};
  return std::nullopt;
}

// The report, element and measure fields into *out.
std::optional<rule_problem> read_place_and_measure(const std::vector<std::string>& f, bool comparing, bool history,
                                                   rule* out) {
  out->report = read_report(f[0]);
  if (!out->report) return rule_problem{quote_field(f[0]) + " is not a report: Foster Care, Adoption or *", 0};
  out->element_text = f[1];
  if (f[1] != "*") {
    if (!is_label_text(f[1]))
      return rule_problem{quote_field(f[1]) + " is not an element label such as 07, 08a or 3, nor *", 1};
    out->element = match_label(f[1]);
  }
  const std::optional<rule_measure> measure = read_measure(f[2]);
  if (!measure)
    return rule_problem{quote_field(f[2]) +
                            " is not a measure: invalid, not reported, invalid count, records, unnamed counties, "
                            "shift, records change or invalid rise",
                        2};
  out->measure = *measure;
  const std::string name(rule_measure_name(*measure));
  if (needs_comparison(*measure) && !comparing) return rule_problem{name + " needs --compare", 2};
  if (needs_history(*measure) && !history) return rule_problem{name + " needs --history", 2};
  if (is_report_measure(*measure) && !out->element.empty())
    return rule_problem{name + " is the report's own figure: its element must be *", 1};
  return std::nullopt;
}

// Whether the sections the rule names exist in its report(s), and whether
// its measure applies to any of them.
std::optional<rule_problem> check_rule_sections(const rule& r, const std::string& element_text,
                                                const std::vector<known_section> (&known)[2]) {
  bool exists = r.element.empty(), applies = false;
  for (char report : report_kinds) {
    if (r.report != '*' && r.report != report) continue;
    for (const known_section& s : known[report_index(report)]) {
      if (!r.element.empty() && s.label != r.element) continue;
      exists = true;
      if (is_report_measure(r.measure) || measure_applies_to(r.measure, s.kind)) applies = true;
    }
  }
  if (!exists) {
    if (r.report == '*') return rule_problem{"no report has element " + element_text, 1};
    return rule_problem{std::string("the ") + report_title(r.report) + " report has no element " + element_text, 1};
  }
  if (applies) return std::nullopt;
  const measure_facts& facts = find_measure_facts(r.measure);
  if (r.element.empty())
    return rule_problem{std::string(facts.name) + " applies to no section of the " + report_title(r.report) +
                            " report: " + facts.not_applying,
                        2};
  return rule_problem{std::string(facts.name) + " does not apply to element " + element_text + ": " +
                          facts.not_applying,
                      2};
}

// Reads the rule of one record, checked against the reports' sections;
// nothing when it is sound.
std::optional<rule_problem> read_rule(const csv_record& record, bool comparing, bool history,
                                      const std::vector<known_section> (&known)[2], rule* out) {
  const std::vector<std::string>& f = record.fields;
  if (std::optional<rule_problem> problem = check_fields(f)) return problem;
  out->line = record.line;
  if (std::optional<rule_problem> problem = read_place_and_measure(f, comparing, history, out)) return problem;
  if (std::optional<rule_problem> problem = check_rule_sections(*out, f[1], known)) return problem;
  std::string limit_problem = check_limit(f[3], out->measure, &out->limit);
  if (!limit_problem.empty()) return rule_problem{limit_problem, 3};
  const std::string level = fold_words(f[4]);
  if (level == "fail")
    out->level = rule_level::fail;
  else if (level == "warn")
    out->level = rule_level::warn;
  else
    return rule_problem{quote_field(f[4]) + " is not a level: warn or fail", 4};
  return std::nullopt;
}

bool is_header(const csv_record& record) {
  for (size_t i = 0; i < record.fields.size(); ++i) {
    std::string folded = fold_words(record.fields[i]);
    if (i < rule_fields ? folded != field_names[i] : !folded.empty()) return false;
  }
  return record.fields.size() >= rule_fields;
}

}  // namespace

std::string_view rule_measure_name(rule_measure measure) { return find_measure_facts(measure).name; }

bool is_share_measure(rule_measure measure) { return find_measure_facts(measure).share; }

bool is_report_measure(rule_measure measure) { return find_measure_facts(measure).scope == measure_scope::report; }

bool needs_comparison(rule_measure measure) { return find_measure_facts(measure).needs_comparison; }

bool needs_history(rule_measure measure) { return find_measure_facts(measure).needs_history; }

bool measure_applies_to(rule_measure measure, section_kind kind) {
  switch (find_measure_facts(measure).scope) {
    case measure_scope::every_section:
      return true;
    case measure_scope::not_race_summary:
      return kind != section_kind::race_summary;
    case measure_scope::county_section:
      return kind == section_kind::county;
    case measure_scope::report:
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
  return parse_rules_text(text, file_name, comparing, false, rules, problem);
}

bool parse_rules_text(std::string_view text, const std::string& file_name, bool comparing, bool history,
                      rule_set* rules, std::string* problem) {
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
    const csv_reader::outcome got = reader.read_record(&record, problem);
    if (got == csv_reader::outcome::problem) return false;
    if (got == csv_reader::outcome::end) break;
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
    std::optional<rule_problem> why = read_rule(record, comparing, history, known, &r);
    if (!why) {
      for (const rule& other : rules->rules)
        if (other.report == r.report && other.element == r.element && other.measure == r.measure &&
            other.level == r.level)
          why = rule_problem{
              "the same report, element, measure and level as the rule on line " + std::to_string(other.line), 0};
    }
    if (why) {
      *problem = place + name_field(why->field) + ": " + why->text;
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

bool read_rules_file(const std::string& name, bool comparing, bool history, rule_set* rules, std::string* problem) {
  static constexpr file_refusals refusals = {largest_rules_file, "cannot be read", "cannot be read",
                                             "more than 1 MiB, too large for a rules file"};
  std::string text, why;
  if (!read_judged_file(name, refusals, &text, nullptr, &why)) {
    *problem = escape_control_characters(name) + ": " + why;
    return false;
  }
  return parse_rules_text(text, name, comparing, history, rules, problem);
}
