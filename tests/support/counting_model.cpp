/*
 * Counts the text of a data file one line and one entry at a time and returns the report rows that
 * result. count_data_file splits the text into lines, finds a section by the first character of
 * its marker line, and gives each record line to count_record, which adds it to tallies laid out
 * by a catalogue of entries. make_report then turns the tallies into sections in catalogue order.
 * The two record kinds share this code and differ only in their tables of offsets, catalogue
 * entries and race elements. The line reader is shared between sections: the line that ended one
 * section is still in hand when the search for the next begins.
 */
#include "support/counting_model.h"

#include <algorithm>
#include <map>
#include <utility>

// Characters outside printable ASCII are written as two hex digits, so a tab shows as \x09. The
// cast to unsigned char keeps a negative char from giving a negative index into the digits.
std::ostream& operator<<(std::ostream& os, const model_row& row) {
  os << "{" << row.kind << "|";
  for (char c : row.value) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      const char* hex = "0123456789abcdef";
      os << "\\x" << hex[u >> 4] << hex[u & 15];
    } else {
      os << c;
    }
  }
  return os << "|" << row.frequency << "}";
}

namespace {

// The offset of each element's first character (entry 0 unused); an
// element ends where the next begins, the last one at the record's end.
const int foster_care_starts[] = {0,   0,   2,   8,   13,  25,  33,  41,  42,  48,  49,  50,  51,  52,
                                  53,  54,  55,  56,  57,  65,  67,  75,  83,  91,  99,  101, 102, 103,
                                  104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                                  118, 119, 120, 121, 125, 129, 137, 145, 146, 150, 154, 160, 161, 167,
                                  168, 176, 184, 185, 186, 187, 188, 189, 190, 191, 192};
const int adoption_starts[] = {0,  0,  2,  8,  20, 21, 27, 28, 34, 35, 36, 37,  38,  39,  40,  41,  42,  46, 50,
                               51, 59, 67, 75, 76, 80, 84, 90, 91, 97, 98, 99, 100, 101, 102, 103, 104, 105, 110};
// 66 elements and the unused entry 0. A number dropped from the table would shift every later
// element, and this stops the build instead.
static_assert(sizeof foster_care_starts / sizeof foster_care_starts[0] == 67);
static_assert(sizeof adoption_starts / sizeof adoption_starts[0] == 38);

// `end` is one past the record's last character. It closes the last element, which has no
// following start to end it.
struct record_layout {
  const int* starts;
  int last_element;
  int end;
};

// Any kind other than 'F' gets the adoption layout.
record_layout find_layout(char kind) {
  if (kind == 'F') return {foster_care_starts, 66, 197};
  return {adoption_starts, 37, 111};
}

// The next element's start less this one's: adoption element 36 is 110 - 105 = 5 wide. The last
// element must take `end`, since starts[element + 1] would lie past the table; adoption element 37
// is 111 - 110 = 1 wide.
int find_field_width(char kind, int element) {
  record_layout l = find_layout(kind);
  int end = element == l.last_element ? l.end : l.starts[element + 1];
  return end - l.starts[element];
}

// The element's characters that the line holds.
std::string cut_field(const std::string& line, char kind, int element) {
  // A short line gives a shortened or empty field: of a 194-character foster care line, element 66
  // (192 to 196) has two characters. The check comes before substr, which throws when the start
  // lies past the end.
  size_t start = static_cast<size_t>(find_layout(kind).starts[element]);
  if (start >= line.size()) return "";
  return line.substr(start, static_cast<size_t>(find_field_width(kind, element)));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 0 blank or empty, 2 digits only, 1 one run of digits with blanks around
// it, -1 anything else.
int classify_text(const std::string& text) {
  // For example "12" gives 2, " 1" and "1 " give 1, "1 2" and "-5" give -1, and "" gives 0.
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i == n) return 0;
  size_t digits = 0;
  while (i < n && is_digit(text[i])) {
    ++digits;
    ++i;
  }
  for (; i < n; ++i)
    if (text[i] != ' ' || digits == 0) return -1;
  // The digits fill the whole text only when no blank stood before or after them.
  return digits == n ? 2 : 1;
}

// Skips leading blanks and stops at the first character that is not a digit. A text without digits
// gives 0, the same as "0", so callers use classify_text to tell them apart.
long long read_number(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long long value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// True for an empty text too, so a field past the end of a short line counts as blank.
bool is_blank_text(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Distinct texts in order of first appearance, each with its count.
struct text_counts {
  // Maps each text to its position in `entries`. The map sorts its keys, so the order of first
  // appearance is kept by `entries` alone.
  std::map<std::string, size_t> index;
  std::vector<std::pair<std::string, long long>> entries;

  void add(const std::string& text) {
    // For a text already known, emplace changes nothing and returns the old position. For a new
    // one the position stored is the current size, which is where the next statement puts it.
    auto [at, added] = index.emplace(text, entries.size());
    if (added) entries.emplace_back(text, 0);
    ++entries[at->second].second;
  }
  long long sum() const {
    long long s = 0;
    for (const auto& e : entries) s += e.second;
    return s;
  }
};

// race_count and race_summary work as a pair: the first counts the race fields for combinations
// but has no section of its own, the second counts nothing and marks where a section goes.
enum class entry_kind { county, code, flag, value, date, amount, race_count, race_summary };

// Both ranges include their ends. A flag's number is its element times ten plus the character's
// position from 0: 523 is the fourth character of element 52.
struct catalogue_range {
  entry_kind kind;
  int first_number, last_number;
  int first_code, last_code;
};

// The entries of each report in report order; a range of numbers stands for
// one entry per number.
const catalogue_range foster_care_catalogue[] = {
    {entry_kind::county, 3, 3, 0, 0},       {entry_kind::date, 5, 6, 0, 0},
    {entry_kind::code, 7, 7, 1, 2},         {entry_kind::race_count, 0, 0, 0, 0},
    {entry_kind::flag, 80, 85, 0, 1},       {entry_kind::race_summary, 8, 8, 0, 0},
    {entry_kind::code, 9, 10, 1, 3},        {entry_kind::code, 11, 15, 0, 1},
    {entry_kind::code, 16, 16, 1, 3},       {entry_kind::code, 17, 17, 0, 5},
    {entry_kind::date, 18, 18, 0, 0},       {entry_kind::value, 19, 19, 0, 0},
    {entry_kind::date, 20, 23, 0, 0},       {entry_kind::value, 24, 24, 0, 0},
    {entry_kind::code, 25, 25, 1, 3},       {entry_kind::code, 26, 40, 0, 1},
    {entry_kind::code, 41, 41, 1, 8},       {entry_kind::code, 42, 42, 1, 2},
    {entry_kind::code, 43, 43, 1, 7},       {entry_kind::code, 44, 44, 1, 5},
    {entry_kind::date, 45, 48, 0, 0},       {entry_kind::code, 49, 49, 0, 4},
    {entry_kind::date, 50, 51, 0, 0},       {entry_kind::flag, 520, 525, 0, 1},
    {entry_kind::race_summary, 52, 52, 0, 0}, {entry_kind::code, 53, 53, 0, 3},
    {entry_kind::flag, 540, 545, 0, 1},     {entry_kind::race_summary, 54, 54, 0, 0},
    {entry_kind::code, 55, 55, 0, 3},       {entry_kind::date, 56, 57, 0, 0},
    {entry_kind::code, 58, 58, 0, 8},       {entry_kind::code, 59, 65, 0, 1},
    {entry_kind::amount, 66, 66, 0, 0},
};
// As in the foster care catalogue, race_count stands here once, because count_races handles all
// three race elements in one call; a second entry would count each record twice.
const catalogue_range adoption_catalogue[] = {
    {entry_kind::code, 4, 4, 1, 2},         {entry_kind::date, 5, 5, 0, 0},
    {entry_kind::code, 6, 6, 1, 2},         {entry_kind::race_count, 0, 0, 0, 0},
    {entry_kind::flag, 70, 75, 0, 1},       {entry_kind::race_summary, 7, 7, 0, 0},
    {entry_kind::code, 8, 8, 1, 3},         {entry_kind::code, 9, 9, 1, 2},
    {entry_kind::code, 10, 10, 0, 5},       {entry_kind::code, 11, 15, 0, 1},
    {entry_kind::date, 16, 17, 0, 0},       {entry_kind::code, 18, 18, 1, 3},
    {entry_kind::date, 19, 21, 0, 0},       {entry_kind::code, 22, 22, 1, 4},
    {entry_kind::date, 23, 24, 0, 0},       {entry_kind::flag, 250, 255, 0, 1},
    {entry_kind::race_summary, 25, 25, 0, 0}, {entry_kind::code, 26, 26, 0, 3},
    {entry_kind::flag, 270, 275, 0, 1},     {entry_kind::race_summary, 27, 27, 0, 0},
    {entry_kind::code, 28, 28, 0, 3},       {entry_kind::code, 29, 32, 0, 1},
    {entry_kind::code, 33, 33, 1, 3},       {entry_kind::code, 34, 34, 1, 5},
    {entry_kind::code, 35, 35, 1, 2},       {entry_kind::amount, 36, 36, 0, 0},
    {entry_kind::code, 37, 37, 1, 2},
};

// The race fields counted for combinations, by element.
const int foster_care_race_elements[] = {8, 52, 54};
const int adoption_race_elements[] = {7, 25, 27};

// One catalogue entry and what it has counted.
struct entry_tally {
  entry_kind kind;
  int number;
  // Other kinds have the range 0 to 0, and with it a single element in `codes` that stays zero.
  int first_code = 0, last_code = 0;
  long long not_reported = 0;
  std::vector<long long> codes;  // code and flag entries: first_code..last_code
  text_counts valid;             // value entries by text, date entries by year
  // Code and flag entries are kept by first character, the other kinds by the whole field text.
  text_counts invalid;
};

// A record adds one to exactly one of these four for each race element, so their sum is the number
// of records.
struct race_count {
  long long two_or_more = 0, unable_plus_race = 0, one_race = 0, no_race = 0;
};

struct section_tallies {
  char kind;
  std::vector<entry_tally> entries;
  // Filled by count_races, so it stays empty for a section without records.
  std::map<int, race_count> races;
  long long records = 0;
};

std::vector<catalogue_range> find_catalogue(char kind) {
  if (kind == 'F') return {std::begin(foster_care_catalogue), std::end(foster_care_catalogue)};
  return {std::begin(adoption_catalogue), std::end(adoption_catalogue)};
}

// Expands each range to one tally per number. The order made here is the order in which
// make_report writes the sections.
section_tallies make_tallies(char kind) {
  section_tallies t{kind, {}, {}, 0};
  for (const catalogue_range& r : find_catalogue(kind)) {
    for (int n = r.first_number; n <= r.last_number; ++n) {
      entry_tally e{r.kind, n, r.first_code, r.last_code, 0, {}, {}, {}};
      // The range includes both ends, hence the 1 added: codes 0 to 8 need nine counters.
      e.codes.assign(static_cast<size_t>(r.last_code - r.first_code + 1), 0);
      t.entries.push_back(e);
    }
  }
  return t;
}

// A one-character code: blank, a code of the range, or invalid under its
// first character.
void count_code_text(entry_tally& e, const std::string& text) {
  int c = classify_text(text);
  if (c == 0) {
    ++e.not_reported;
    return;
  }
  // For an invalid text such as "X" this gives 0, which many ranges contain. The test of c > 0
  // below keeps it from being counted as code 0.
  long long value = read_number(text);
  if (c > 0 && value >= e.first_code && value <= e.last_code) {
    ++e.codes[static_cast<size_t>(value - e.first_code)];
    return;
  }
  e.invalid.add(text.substr(0, 1));
}

// A value field: blank, a number under its text, or invalid under its
// text. Digits with blanks are a number, but in the county code, where
// they count as Not Reported.
void count_value_text(entry_tally& e, const std::string& text) {
  int c = classify_text(text);
  if (c == -1) {
    e.invalid.add(text);
  } else if (c == 0 || (c == 1 && e.kind == entry_kind::county)) {
    ++e.not_reported;
  } else {
    // Kept by text, not by number: "00100" and "  100" are two entries, though both later fall in
    // the amount band 1-100.
    e.valid.add(text);
  }
}

// 2024 and 2000 are leap years, 1900 is not.
bool is_leap_year(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table unchecked; is_valid_date tests it before
// calling.
long long find_month_length(long long month, long long year) {
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return lengths[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

// The characters of a field from `at`, at most two, that the text holds.
std::string take_part(const std::string& text, size_t at) { return at < text.size() ? text.substr(at, 2) : ""; }

// A date of the field's width (YYYYMMDD, YYYYMM or YYYY): a calendar date
// from 1900 to the run date; a month or day may be one digit beside a blank.
bool is_valid_date(const std::string& text, int width, model_date today) {
  std::string year_text = text.substr(0, 4);
  // The year must be four digits without blanks. The size is tested as well, because a short text
  // such as "202" is also digits only.
  if (classify_text(year_text) != 2 || year_text.size() < 4) return false;
  long long year = read_number(year_text);
  if (year < 1900 || year > today.year) return false;
  if (width <= 4) return true;
  std::string month_text = take_part(text, 4);
  // Blank or missing parts are refused along with other characters: "2024" in an eight-character
  // field has an empty month and is not valid.
  if (classify_text(month_text) <= 0) return false;
  long long month = read_number(month_text);
  // Months are compared with the run date only within its own year; in an earlier year any month
  // from 1 to 12 will do.
  if (month < 1 || month > 12 || (year == today.year && month > today.month)) return false;
  if (width <= 6) return true;
  std::string day_text = take_part(text, 6);
  if (classify_text(day_text) <= 0) return false;
  long long day = read_number(day_text);
  if (day < 1 || day > find_month_length(month, year)) return false;
  // With a run date of 15 March 2024, 20240315 is valid and 20240316 is not.
  return !(year == today.year && month == today.month && day > today.day);
}

// Blank is tested first, since is_valid_date refuses a blank text and it would count as invalid.
// The width is the field's, not the text's, so a date cut off by a short line is invalid unless
// nothing but blanks is left.
void count_date_text(entry_tally& e, const std::string& text, int width, model_date today) {
  if (is_blank_text(text)) {
    ++e.not_reported;
  } else if (is_valid_date(text, width, today)) {
    // Valid dates are grouped by year: 20240131 and 20241201 both count under "2024".
    e.valid.add(text.substr(0, 4));
  } else {
    e.invalid.add(text);
  }
}

void count_races(section_tallies& t, const std::string& line) {
  const int* elements = t.kind == 'F' ? foster_care_race_elements : adoption_race_elements;
  for (int g = 0; g < 3; ++g) {
    std::string field = cut_field(line, t.kind, elements[g]);
    int set = static_cast<int>(std::count(field.begin(), field.end(), '1'));
    race_count& r = t.races[elements[g]];
    // The last of the six characters decides between the two combinations: "100001" is
    // unable_plus_race, "110000" is two_or_more, and "000001", with a single 1, is one_race. The
    // size test guards field[5] when the line ends within the field. This case must come before
    // the plain set >= 2, which would take its records.
    if (set >= 2 && field.size() == 6 && field[5] == '1') {
      ++r.unable_plus_race;
    } else if (set >= 2) {
      ++r.two_or_more;
    } else if (set == 1) {
      ++r.one_race;
    } else {
      ++r.no_race;
    }
  }
}

// Each entry looks at the line on its own, so an invalid value in one field has no effect on the
// others. An empty line is a record too, with its fields not reported.
void count_record(section_tallies& t, const std::string& line, model_date today) {
  ++t.records;
  for (entry_tally& e : t.entries) {
    switch (e.kind) {
      case entry_kind::code:
        count_code_text(e, cut_field(line, t.kind, e.number));
        break;
      case entry_kind::flag: {
        // Undoes the numbering of flags: 523 / 10 is element 52 and 523 % 10 is position 3. A
        // position the line does not reach is passed on as an empty text and counts as not
        // reported.
        std::string field = cut_field(line, t.kind, e.number / 10);
        size_t position = static_cast<size_t>(e.number % 10);
        count_code_text(e, position < field.size() ? field.substr(position, 1) : "");
        break;
      }
      case entry_kind::county:
      case entry_kind::value:
      case entry_kind::amount:
        count_value_text(e, cut_field(line, t.kind, e.number));
        break;
      case entry_kind::date:
        count_date_text(e, cut_field(line, t.kind, e.number), find_field_width(t.kind, e.number), today);
        break;
      case entry_kind::race_count:
        count_races(t, line);
        break;
      // Nothing to count: make_report takes this section's numbers from `races`.
      case entry_kind::race_summary:
        break;
    }
  }
}

std::string two_digits(int n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

// The county entry is labelled "3" without a leading zero, while element 7 becomes "07" and flag
// 523 becomes "52d".
std::string make_label(const entry_tally& e) {
  if (e.kind == entry_kind::county) return std::to_string(e.number);
  if (e.kind == entry_kind::flag) return two_digits(e.number / 10) + static_cast<char>('a' + e.number % 10);
  return two_digits(e.number);
}

// Both limits are included, and a negative `high` means no upper limit.
struct amount_band {
  const char* name;
  long long low, high;
};
// The bands follow one another from 0 without gap or overlap, so each valid amount falls in
// exactly one and the bands add up to the valid count.
const amount_band amount_bands[] = {
    {"0", 0, 0},           {"1-100", 1, 100},         {"101-200", 101, 200},     {"201-300", 201, 300},
    {"301-400", 301, 400}, {"401-500", 401, 500},     {"501-750", 501, 750},     {"751-1000", 751, 1000},
    {"1001-2000", 1001, 2000}, {"2001-5000", 2001, 5000}, {"Over 5000", 5001, -1},
};

// The valid texts in ascending order of value, texts of equal value in
// order of first appearance.
std::vector<std::pair<std::string, long long>> order_by_value(const text_counts& valid) {
  std::vector<std::pair<std::string, long long>> rows = valid.entries;
  // A stable sort is needed for texts such as " 5" and "5 ", which compare equal; std::sort could
  // swap them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return read_number(a.first) < read_number(b.first); });
  return rows;
}

// The rows that follow the values of every section but a race summary.
void add_closing_rows(const entry_tally& e, long long counted, std::vector<model_row>& rows) {
  rows.push_back({"not reported", "", e.not_reported});
  for (const auto& [text, count] : e.invalid.entries) rows.push_back({"invalid", text, count});
  // With 7 counted, 2 not reported and 1 invalid, the total is 10 and reported is 8: invalid
  // values count as reported. The total equals the section's records, as each record adds one to
  // every such entry.
  long long total = counted + e.not_reported + e.invalid.sum();
  rows.push_back({"reported", "", total - e.not_reported});
  rows.push_back({"total", "", total});
}

model_section make_entry_section(const entry_tally& e) {
  model_section s{make_label(e), {}};
  long long counted = 0;
  if (e.kind == entry_kind::code || e.kind == entry_kind::flag) {
    // Codes that were not seen still get their row, with a frequency of 0; the amount bands do the
    // same.
    for (int c = e.first_code; c <= e.last_code; ++c) {
      long long n = e.codes[static_cast<size_t>(c - e.first_code)];
      s.rows.push_back({"value", std::to_string(c), n});
      counted += n;
    }
  } else if (e.kind == entry_kind::amount) {
    for (const amount_band& b : amount_bands) {
      long long n = 0;
      for (const auto& [text, count] : e.valid.entries) {
        long long v = read_number(text);
        if (v >= b.low && (b.high < 0 || v <= b.high)) n += count;
      }
      s.rows.push_back({"band", b.name, n});
      counted += n;
    }
  } else {
    for (const auto& [text, count] : order_by_value(e.valid)) {
      // A value section shows at most four characters of a text, its
      // blanks kept: "5 " and " 5" are two rows.
      std::string shown = e.kind == entry_kind::value ? text.substr(0, 4) : text;
      s.rows.push_back({"value", shown, count});
      counted += count;
    }
  }
  add_closing_rows(e, counted, s.rows);
  return s;
}

// Records with one race have no row here and show only in the sums: counts of 1, 1, 3 and 5
// without a race give a total of 10 and 5 reported.
model_section make_race_section(int element, const race_count& r) {
  long long total = r.two_or_more + r.unable_plus_race + r.one_race + r.no_race;
  return {two_digits(element),
          {{"summary", "Two or More Races", r.two_or_more},
           {"summary", "Unable to Determine plus Race", r.unable_plus_race},
           {"not reported", "", r.no_race},
           {"reported", "", total - r.no_race},
           {"total", "", total}}};
}

model_report make_report(const section_tallies& t) {
  model_report report;
  // Set for a section without records as well; only a section that was not found leaves the report
  // at its default.
  report.written = true;
  report.records = t.records;
  for (const entry_tally& e : t.entries) {
    if (e.kind == entry_kind::race_count) continue;
    if (e.kind == entry_kind::race_summary) {
      auto at = t.races.find(e.number);
      // The race section appears only if some record had a combination of races. The lookup can
      // also find nothing, when no record was counted.
      if (at != t.races.end() && (at->second.two_or_more > 0 || at->second.unable_plus_race > 0))
        report.sections.push_back(make_race_section(e.number, at->second));
      continue;
    }
    report.sections.push_back(make_entry_section(e));
  }
  return report;
}

// The number of distinct texts, valid and invalid together, blanks left out: "00100", "  100" and
// "-1234" in an amount field make 3. An element without an entry gives 0.
size_t count_texts(const section_tallies& t, int element) {
  for (const entry_tally& e : t.entries)
    if (e.number == element && e.kind != entry_kind::flag)
      return e.valid.entries.size() + e.invalid.entries.size();
  return 0;
}

// The lines of a file: a line ends at a line feed, a carriage return before
// it (or at the end of a last line without one) is not part of it, and its
// text ends at its first NUL.
std::vector<std::string> split_lines(const std::string& data) {
  std::vector<std::string> lines;
  size_t at = 0;
  // An empty file has no lines, and a line feed at the very end does not start another, empty one.
  while (at < data.size()) {
    size_t lf = data.find('\n', at);
    size_t end = lf == std::string::npos ? data.size() : lf;
    std::string line = data.substr(at, end - at);
    at = lf == std::string::npos ? data.size() : lf + 1;
    // The carriage return is removed before the text is cut at its NUL, and the order matters: in
    // "ab\r\0x" the return is not last, so it stays and the line becomes "ab\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    lines.push_back(line);
  }
  return lines;
}

// The file read line by line; `current` keeps the last line read.
struct line_reader {
  std::vector<std::string> lines;
  size_t next = 0;
  std::string current;

  // At the end of the file `current` is left as it was, so a later search still sees the last line
  // read.
  bool read_line() {
    if (next >= lines.size()) return false;
    current = lines[next++];
    return true;
  }
};

// 1 at a foster care marker, 2 at an adoption marker, 0 at the end of the
// file; the line in hand is looked at first.
int find_next_section(line_reader& in) {
  for (;;) {
    // Testing the line in hand before reading is what finds an adoption section right after foster
    // care: its '$' line has already been read, as the end of the records.
    if (!in.current.empty() && in.current[0] == '@') return 1;
    if (!in.current.empty() && in.current[0] == '$') return 2;
    if (!in.read_line()) return 0;
  }
}

// '@' is not an end: within a section, a line that starts with it is counted as a record. An empty
// line does not end a section either.
bool ends_section(const std::string& line) {
  return !line.empty() && (line[0] == '$' || line[0] == '#' || line[0] == '%');
}

// A section after its marker: the dropped line, then the records up to an
// end line or the end of the file. A section without records still has its
// report.
section_tallies count_section(line_reader& in, char kind, model_date today) {
  section_tallies t = make_tallies(kind);
  // The line after the marker is dropped unseen, even if it starts with an end character. If the
  // file ends here, the tallies are returned with zero records.
  if (!in.read_line()) return t;
  while (in.read_line() && !ends_section(in.current)) count_record(t, in.current, today);
  return t;
}

}  // namespace

model_reports count_data_file(const std::string& data, model_date date) {
  model_reports out;
  line_reader in{split_lines(data), 0, ""};
  int first = find_next_section(in);
  if (first == 0) return out;
  // Each kind is counted at most once, in the file's order: 3 - first turns 1 into 2 and 2 into 1.
  for (int kind : {first, 3 - first}) {
    // The second section is counted only if the very next marker is of the other kind. A repeated
    // marker or the end of the file leaves the other report unwritten.
    if (kind != first && find_next_section(in) != kind) break;
    section_tallies t = count_section(in, kind == 1 ? 'F' : 'A', date);
    if (kind == 1) {
      out.foster_care = make_report(t);
      out.county_texts = count_texts(t, 3);
      out.foster_care_amount_texts = count_texts(t, 66);
    } else {
      out.adoption = make_report(t);
      out.adoption_amount_texts = count_texts(t, 36);
    }
  }
  return out;
}

std::vector<model_field> list_record_fields(char kind) {
  std::vector<model_field> fields;
  record_layout layout = find_layout(kind);
  const int* races = kind == 'F' ? foster_care_race_elements : adoption_race_elements;
  // Nothing is counted into these tallies; they serve as the catalogue with its ranges expanded to
  // single numbers.
  section_tallies t = make_tallies(kind);
  for (int element = 1; element <= layout.last_element; ++element) {
    // Elements without an entry in the catalogue, such as element 1, keep this kind.
    model_field f{element, layout.starts[element], find_field_width(kind, element), model_field_kind::not_tallied};
    if (std::find(races, races + 3, element) != races + 3) f.kind = model_field_kind::race;
    for (const entry_tally& e : t.entries) {
      // Flag entries cannot match here: their numbers start at 70, above the last element of
      // either record. Race elements match their race_summary entry, which none of the tests below
      // changes.
      if (e.number != element) continue;
      if (e.kind == entry_kind::code) f.kind = model_field_kind::code;
      if (e.kind == entry_kind::county) f.kind = model_field_kind::county;
      if (e.kind == entry_kind::value) f.kind = model_field_kind::value;
      if (e.kind == entry_kind::date) f.kind = model_field_kind::date;
      if (e.kind == entry_kind::amount) f.kind = model_field_kind::amount;
    }
    fields.push_back(f);
  }
  return fields;
}
