// Reading an earlier run's summary: a SAX reader that keeps only what a
// comparison uses, so that memory follows what the summary holds and not
// the shape of its text, and stops at once at a shape no summary has (a
// value that is not an object at the top, nesting past a few levels). The
// summary read is then checked before any figure is made from it: counts
// that add up, no report, section or row given twice.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "judge/compare.h"
#include "judge/judged_file.h"
#include "judge/summary_schema.h"
#include "format/report_kind.h"

namespace {

using json = nlohmann::json;

// The largest summary read, so that reading one of any shape stays within
// about 50 MB. A summary holds a few hundred KB for a file of a million
// records (at most 370 KB for the benchmark's hostile files, every rule
// judged); only a file of some 80,000 distinct valid county codes would
// come near this.
constexpr long long largest_summary = 12LL * 1024 * 1024;

// No summary nests deeper than 7 levels (a row of a section of a report).
constexpr size_t deepest_nesting = 10;

// No file holds more records than this (2^53, a file of exabytes); the
// exact figures of a comparison rely on counts below it.
constexpr unsigned long long largest_count = 1ULL << 53;

const char not_a_summary[] = "not a morvel-freq summary";

// What a container of the summary is, as far as the reader cares.
enum class place { top, input, reports, report, sections, section, invalid, rows, row, other };

// The members an object must have, one bit each, by its place.
struct member_need {
  place where;
  std::vector<const char*> names;
};
const member_need needed_members[] = {
    {place::top, {summary_key::run_date, summary_key::input, summary_key::reports}},
    {place::input, {summary_key::name, summary_key::sha256}},
    {place::report, {summary_key::report, summary_key::state, summary_key::report_period, summary_key::records, summary_key::sections}},
    {place::section, {summary_key::label, summary_key::title, summary_key::kind, summary_key::total, summary_key::not_reported, summary_key::reported, summary_key::invalid, summary_key::rows}},
    {place::invalid, {summary_key::count}},
    {place::row, {summary_key::row, summary_key::value, summary_key::label, summary_key::count}},
};

const std::vector<const char*>* find_needed(place where) {
  for (const member_need& n : needed_members)
    if (n.where == where) return &n.names;
  return nullptr;
}

struct container {
  place where;
  bool array;
  std::string name;  // "reports.0.sections.3"; empty at the top
  std::string key;   // an object's member under way
  size_t next_index = 0;
  unsigned seen = 0;  // needed members met, one bit each
};

// A value met in the text: its kind, as far as the reader tells them apart.
enum class value_kind { text, count, null, other, object, array };

class summary_sax {
 public:
  kept_summary summary;
  std::string format;
  bool has_format = false;
  long long version = 0;
  bool has_version = false;
  bool not_summary = false;  // a shape no summary has: reading stopped
  std::string why;           // the first member missing or wrong

  bool null() { return take_value(value_kind::null, {}, 0); }
  bool boolean(bool) { return take_value(value_kind::other, {}, 0); }
  bool number_integer(json::number_integer_t n) {
    return n < 0 ? take_value(value_kind::other, {}, 0) : take_count(static_cast<unsigned long long>(n));
  }
  bool number_unsigned(json::number_unsigned_t n) { return take_count(n); }
  bool number_float(json::number_float_t, const json::string_t&) { return take_value(value_kind::other, {}, 0); }
  bool string(json::string_t& s) { return take_value(value_kind::text, s, 0); }
  bool binary(json::binary_t&) { return take_value(value_kind::other, {}, 0); }
  bool start_object(std::size_t) { return open_container(false); }
  bool start_array(std::size_t) { return open_container(true); }
  bool key(json::string_t& k) {
    stack_.back().key = k;
    return true;
  }
  bool end_object() {
    check_needed(stack_.back());
    stack_.pop_back();
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  std::vector<container> stack_;

  void fail(const std::string& where) {
    if (why.empty()) why = "member " + where + " missing or wrong";
  }

  // The name of the slot the next value fills: "reports.0.records".
  std::string name_slot() const {
    const container& c = stack_.back();
    std::string slot = c.array ? std::to_string(c.next_index) : c.key;
    return c.name.empty() ? slot : c.name + "." + slot;
  }

  void mark_seen(container& c, const std::string& member) {
    const std::vector<const char*>* needed = find_needed(c.where);
    if (!needed) return;
    for (size_t i = 0; i < needed->size(); ++i)
      if (member == (*needed)[i]) c.seen |= 1u << i;
  }

  void check_needed(const container& c) {
    const std::vector<const char*>* needed = find_needed(c.where);
    if (!needed) return;
    for (size_t i = 0; i < needed->size(); ++i)
      if (!(c.seen & (1u << i))) fail(c.name.empty() ? std::string((*needed)[i]) : c.name + "." + (*needed)[i]);
  }

  bool take_count(unsigned long long n) {
    if (n > largest_count) return take_value(value_kind::other, {}, 0);
    return take_value(value_kind::count, {}, n);
  }

  bool open_container(bool array) {
    if (stack_.empty()) {
      if (array) {
        not_summary = true;
        return false;
      }
      stack_.push_back({place::top, false, {}, {}, 0, 0});
      return true;
    }
    if (stack_.size() >= deepest_nesting) {
      not_summary = true;
      return false;
    }
    const std::string name = name_slot();
    const place inner = place_value(array ? value_kind::array : value_kind::object, {}, 0);
    stack_.push_back({inner, array, name, {}, 0, 0});
    return true;
  }

  bool take_value(value_kind kind, const std::string& text, unsigned long long count) {
    if (stack_.empty()) {
      not_summary = true;
      return false;
    }
    place_value(kind, text, count);
    return true;
  }

  // Puts a value where it belongs; for an object or array, the place it
  // opens. Counts the slot of an array.
  place place_value(value_kind kind, const std::string& text, unsigned long long count) {
    container& c = stack_.back();
    const std::string member = c.array ? std::string() : c.key;
    const place opened = fill_slot(c, member, kind, text, static_cast<long long>(count));
    if (c.array) ++c.next_index;
    return opened;
  }

  // A wrong value of a known member is a failure; its place, if it opens
  // one, is read past.
  place fill_slot(container& c, const std::string& member, value_kind kind, const std::string& text, long long count) {
    const bool is_text = kind == value_kind::text, is_count = kind == value_kind::count;
    auto want = [&](bool right) {
      if (right)
        mark_seen(c, member);
      else
        fail(name_slot());
      return right;
    };
    switch (c.where) {
      case place::top:
        if (member == summary_key::format) {
          has_format = is_text;
          format = text;
        } else if (member == summary_key::version) {
          has_version = is_count;
          version = count;
        } else if (member == summary_key::run_date) {
          if (want(is_text)) summary.run_date = text;
        } else if (member == summary_key::input) {
          if (want(kind == value_kind::object)) return place::input;
        } else if (member == summary_key::reports) {
          if (want(kind == value_kind::array)) return place::reports;
        }
        return place::other;
      case place::input:
        if (member == summary_key::name && want(is_text)) summary.input_name = text;
        if (member == summary_key::sha256 && want(is_text)) summary.input_sha256 = text;
        return place::other;
      case place::reports:
        if (!want(kind == value_kind::object)) return place::other;
        summary.reports.emplace_back();
        return place::report;
      case place::report:
        return fill_report(member, kind, text, count, want);
      case place::sections:
        if (!want(kind == value_kind::object)) return place::other;
        summary.reports.back().sections.emplace_back();
        return place::section;
      case place::section:
        return fill_section(member, kind, text, count, want);
      case place::invalid:
        if (member == summary_key::count && want(is_count)) summary.reports.back().sections.back().invalid = count;
        return place::other;
      case place::rows:
        if (!want(kind == value_kind::object)) return place::other;
        summary.reports.back().sections.back().value_rows.emplace_back();
        return place::row;
      case place::row:
        fill_row(member, kind, text, count, want);
        return place::other;
      case place::other:
        break;
    }
    return place::other;
  }

  template <class Want>
  place fill_report(const std::string& member, value_kind kind, const std::string& text, long long count, Want want) {
    report_model& r = summary.reports.back();
    const bool is_text = kind == value_kind::text;
    if (member == summary_key::report && want(is_text)) {
      r.kind = 0;
      for (char k : report_kinds)
        if (text == report_title(k)) r.kind = k;
      if (!r.kind) fail(name_slot());
    } else if (member == summary_key::state && want(is_text)) {
      r.state = text;
    } else if (member == summary_key::report_period && want(is_text)) {
      r.report_period = text;
    } else if (member == summary_key::records && want(kind == value_kind::count)) {
      r.records = count;
    } else if (member == summary_key::sections && want(kind == value_kind::array)) {
      return place::sections;
    }
    return place::other;
  }

  template <class Want>
  place fill_section(const std::string& member, value_kind kind, const std::string& text, long long count, Want want) {
    section_model& s = summary.reports.back().sections.back();
    const bool is_text = kind == value_kind::text, is_count = kind == value_kind::count;
    if (member == summary_key::label && want(is_text)) {
      s.label = text;
    } else if (member == summary_key::title && want(is_text)) {
      s.title = text;
    } else if (member == summary_key::kind && want(is_text)) {
      s.kind = find_section_kind(text);
    } else if (member == summary_key::total && want(is_count)) {
      s.total = count;
    } else if (member == summary_key::not_reported && want(is_count)) {
      s.not_reported = count;
    } else if (member == summary_key::reported && want(is_count)) {
      s.reported = count;
    } else if (member == summary_key::invalid && want(kind == value_kind::object)) {
      return place::invalid;
    } else if (member == summary_key::rows && want(kind == value_kind::array)) {
      return place::rows;
    }
    return place::other;
  }

  template <class Want>
  void fill_row(const std::string& member, value_kind kind, const std::string& text, long long count, Want want) {
    kept_row& r = summary.reports.back().sections.back().value_rows.back();
    if (member == summary_key::row && want(kind == value_kind::text)) {
      if (!find_value_row_kind(text, &r.kind)) fail(name_slot());
    } else if (member == summary_key::value && want(kind == value_kind::text)) {
      r.value = text;
    } else if (member == summary_key::label && want(kind == value_kind::text || kind == value_kind::null)) {
      r.label = text;
    } else if (member == summary_key::count && want(kind == value_kind::count)) {
      r.count = count;
    }
  }
};

// The first count of a section that does not fit the others, or a row,
// section or report given twice: empty when the summary holds none.
std::string find_section_problem(const section_model& s, long long records, const std::string& name) {
  if (s.total != records) return name + ".total is not its report's records";
  const std::string unequal = "counts of " + name + " do not add up to its total";
  if (s.not_reported + s.reported != s.total || s.invalid > s.reported) return unequal;
  // The value rows count the valid records; a race summary's rows overlap,
  // each at most the records reported. The sum stops at the valid records,
  // so it cannot overflow.
  const long long valid = s.reported - s.invalid;
  long long rows_sum = 0;
  std::set<std::pair<table_row_kind, std::string>> seen;
  for (size_t k = 0; k < s.value_rows.size(); ++k) {
    const kept_row& r = s.value_rows[k];
    if (!seen.emplace(r.kind, r.value).second) return name + ".rows." + std::to_string(k) + " repeats an earlier row";
    if (r.count > s.reported) return unequal;
    if (is_race_summary(s)) continue;
    if (r.count > valid - rows_sum) return unequal;
    rows_sum += r.count;
  }
  if (!is_race_summary(s) && rows_sum != valid) return unequal;
  return {};
}

std::string find_summary_problem(const kept_summary& summary) {
  std::set<char> reports;
  for (size_t i = 0; i < summary.reports.size(); ++i) {
    const report_model& r = summary.reports[i];
    const std::string name = "reports." + std::to_string(i);
    if (!reports.insert(r.kind).second) return name + " repeats an earlier report";
    std::set<std::pair<std::string, bool>> sections;
    for (size_t j = 0; j < r.sections.size(); ++j) {
      const section_model& s = r.sections[j];
      const std::string section_name = name + ".sections." + std::to_string(j);
      if (!sections.emplace(s.label, is_race_summary(s)).second) return section_name + " repeats an earlier section";
      std::string problem = find_section_problem(s, r.records, section_name);
      if (!problem.empty()) return problem;
    }
  }
  return {};
}

}  // namespace

bool read_summary_text(std::string_view text, kept_summary* summary, std::string* why) {
  summary_sax sax;
  const bool parsed = json::sax_parse(text.begin(), text.end(), &sax);
  if (sax.not_summary) {
    *why = not_a_summary;
    return false;
  }
  if (!parsed) {
    *why = "not JSON";
    return false;
  }
  if (!sax.has_format || sax.format != summary_format_name || !sax.has_version || sax.version < 1) {
    *why = not_a_summary;
    return false;
  }
  if (sax.version > summary_version) {
    *why = "version " + std::to_string(sax.version) + ", newer than this program reads";
    return false;
  }
  if (!sax.why.empty()) {
    *why = sax.why;
    return false;
  }
  std::string problem = find_summary_problem(sax.summary);
  if (!problem.empty()) {
    *why = problem;
    return false;
  }
  *summary = std::move(sax.summary);
  return true;
}

bool read_previous_summary(const std::string& name, previous_summary* previous, std::string* why) {
  previous->name = name;
  static constexpr file_refusals refusals = {largest_summary, "cannot be opened", "cannot be read",
                                             "larger than any summary"};
  std::string text;
  if (!read_judged_file(name, refusals, &text, &previous->identity, why)) return false;
  return read_summary_text(text, &previous->contents, why);
}
