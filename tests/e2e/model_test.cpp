// The frequency tables (--tables) of the built program on random data
// files, row by row against an independent counting model
// (support/counting_model.h): report, element, row kind, value and
// frequency of every row, race summaries included. Titles, labels, mean and
// median are left to the tables and report tests.
//
// The files hold many distinct texts in every value field (beyond 65,536 in
// the county code and the amounts of the large files), runs of distinct
// full-width values followed by texts that repeat, repeated invalid texts of
// every kind, tabs and other control characters, NUL bytes, carriage
// returns, short and long lines.
//
// Longer runs, in place of the suite's own files: the seed, the records per
// section and (optionally) the number of files, seeds counted up from the
// first; MORVEL_MODEL_WIDE=1 opens every county and amount field with
// 65,537 distinct values; MORVEL_MODEL_KEEP=DIR keeps every data file
// there. One command:
//   MORVEL_MODEL_SEED=7 MORVEL_MODEL_RECORDS=250000 MORVEL_MODEL_FILES=3
//   build/tests/morvel-tests --gtest_filter='*CountingModel*'
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/counting_model.h"
#include "support/run_support.h"

namespace {

struct file_plan {
  unsigned long long seed;
  long records;       // per section
  bool wide = false;  // every five-character field opens with 65,537 distinct values
};

void PrintTo(const file_plan& plan, std::ostream* os) {
  *os << "seed " << plan.seed << ", " << plan.records << " records" << (plan.wide ? ", wide" : "");
}

using random_bits = std::mt19937_64;

bool chance(random_bits& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
long pick(random_bits& rng, long low, long high) { return std::uniform_int_distribution<long>(low, high)(rng); }
template <class T>
const T& pick_from(random_bits& rng, const std::vector<T>& v) {
  return v[static_cast<size_t>(pick(rng, 0, static_cast<long>(v.size()) - 1))];
}

std::string zero_filled(long value, int width) {
  std::string s = std::to_string(value);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

// Characters that make a text invalid, or nearly so: digits and blanks are
// among them, so that a random text is now and then a number after all.
const std::string noise = "0123456789  abzAZ-+.,;\"'/:\t\r\x01\x1b\x7f\x80\xe9\xff";
const long noise_size = static_cast<long>(noise.size());

// Any byte but the line feed and NUL: random texts of this alphabet are
// nearly always distinct.
char any_byte(random_bits& rng) {
  char c = static_cast<char>(pick(rng, 1, 255));
  return c == '\n' ? '\t' : c;
}

std::string make_noise(random_bits& rng, int width, bool any) {
  std::string s;
  for (int i = 0; i < width; ++i)
    s += any ? any_byte(rng) : noise[static_cast<size_t>(pick(rng, 0, noise_size - 1))];
  return s;
}

// A text cut or filled with blanks to `width`.
std::string fit_to_width(std::string text, int width) {
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

// Digits with blanks around them in a field of `width`.
std::string make_padded_digits(random_bits& rng, int width) {
  int digits = static_cast<int>(pick(rng, 1, width - 1));
  int before = static_cast<int>(pick(rng, 0, width - digits));
  std::string s(static_cast<size_t>(width), ' ');
  for (int i = 0; i < digits; ++i) s[static_cast<size_t>(before + i)] = static_cast<char>('0' + pick(rng, 0, 9));
  return s;
}

// How one file's texts are drawn.
struct file_style {
  double fresh;        // a five-character value is one not seen yet
  double invalid;      // a value or date field holds an invalid text
  double repeat;       // an invalid text is one of the file's few
  double set_flag;     // a race flag is '1'
  double short_line, long_line, crlf, nul;
  std::vector<long> runs;  // lengths of a run of distinct full-width values that opens a field
  bool wide = false;       // every run 65,537
  std::vector<std::string> invalid5, invalid2, invalid_dates;
  std::vector<long> common;  // values that repeat
};

// Five-character texts every file repeats: not numbers, numbers with a
// blank inside, signs, tabs, control characters, commas and quotes.
const char* const repeated_five[] = {"-1234", "12a45", "1 2 3", "\t1234", "12,34", "\"abc\"", "ab\rcd", "+123 ",
                                     "12.5 ", "\x01\x02\x03\x04\x05", "0000\x7f", "  -1 ", "X", "\xe9t\xe9"};
const char* const repeated_two[] = {"-1", "1a", "\t5", "5\t", ",,", "\"\"", "\r1", "+5", ". ", "\x1b\x1b", "X"};
const char* const repeated_dates[] = {"2001-5-7", "19990231", "20011301", "18991231", "2001 5 7", "abcdefgh",
                                      "\t2001010", "2001,01,", "0000000", "99999999", "20010431", "1900022\x01"};

file_style make_style(random_bits& rng, long records) {
  file_style s;
  // Large files take many distinct values: well beyond 65,536 in each
  // five-character field from 100,000 records on.
  const double fresh_rates[] = {0.02, 0.3, 0.7, 0.97};
  s.fresh = fresh_rates[pick(rng, records >= 50000 ? 2 : 0, 3)];
  s.invalid = pick(rng, 0, 3) * 0.05;
  s.repeat = chance(rng, 0.5) ? 0.9 : 0.3;
  s.set_flag = pick(rng, 1, 6) * 0.08;
  s.short_line = pick(rng, 0, 3) * 0.04;
  s.long_line = pick(rng, 0, 2) * 0.03;
  s.crlf = pick(rng, 0, 2) * 0.5;
  s.nul = chance(rng, 0.5) ? 0.003 : 0;
  // Runs that end at a power of two, give or take one, and from 768 on at
  // three points between two powers of two.
  s.runs = {0};
  for (long n = 32; n <= records; n *= 2) {
    for (long d : {-1L, 0L, 1L}) s.runs.push_back(n + d);
    for (long m : {3L, 5L, 7L})
      if (n * m / 4 <= records && n >= 1024) s.runs.push_back(n * m / 4 + pick(rng, -1, 1));
  }
  for (const char* t : repeated_five) s.invalid5.push_back(t);
  for (const char* t : repeated_two) s.invalid2.push_back(t);
  for (const char* t : repeated_dates) s.invalid_dates.push_back(t);
  for (int i = 0; i < 4; ++i) {
    s.invalid5.push_back(make_noise(rng, 5, false));
    s.invalid2.push_back(make_noise(rng, 2, false));
    s.invalid_dates.push_back(make_noise(rng, 8, false));
  }
  for (int i = 0; i < 12; ++i) s.common.push_back(pick(rng, 0, 99999));
  return s;
}

// The texts of one five-character field. Full-width values come each at
// most once while they last, in random order. A field either opens with a
// run of them alone, so that its tally holds many values before any other
// text, then a burst of a few other texts that repeat; or it climbs a
// ladder: only new values, but for a new invalid text whenever the tally's
// next node stands at a power of two or at a multiple of 1024, give or
// take one or two, and repeats of those texts in between.
struct distinct_values {
  std::vector<long> order;
  size_t taken = 0;
  long run, burst;
  std::vector<std::string> burst_texts;
  bool ladder = false;
  long nodes = 0;  // on a ladder: the distinct texts so far
  long pause = 0;  // records until the next new node
  std::vector<std::string> ladder_texts;

  distinct_values(random_bits& rng, const file_style& s, long run_length)
      : order(100000), run(run_length), burst(pick(rng, 3, 40)) {
    std::iota(order.begin(), order.end(), 0L);
    std::shuffle(order.begin(), order.end(), rng);
    // Invalid texts, which the tables list one by one (an amount's valid
    // texts are only seen in their bands), and digits with blanks.
    burst_texts = {fit_to_width(pick_from(rng, s.invalid5), 5), fit_to_width(pick_from(rng, s.invalid5), 5),
                   make_padded_digits(rng, 5)};
    burst_texts.resize(static_cast<size_t>(pick(rng, 1, 3)));
  }
  long take(random_bits& rng) {
    if (taken < order.size()) {
      ++nodes;
      return order[taken++];
    }
    return pick(rng, 0, 99999);
  }
};

bool is_ladder_step(long node) {
  for (long n = 32; n <= 262144; n *= 2)
    if (node >= n - 2 && node <= n + 1) return true;
  long m = node % 1024;
  return node >= 1023 && (m == 1023 || m <= 1);
}

// A text of its own for a ladder step: a letter first, so never a number.
std::string make_ladder_text(long step) {
  std::string s = "L";
  for (int i = 0; i < 4; ++i, step /= 36) s += "0123456789abcdefghijklmnopqrstuvwxyz"[step % 36];
  return s;
}

// After a step the new text comes again before any new node, so that it
// is looked up in the index it was added to.
std::string climb_ladder(random_bits& rng, distinct_values& values) {
  if (values.pause > 0) {
    --values.pause;
    return chance(rng, 0.7) ? values.ladder_texts.back() : pick_from(rng, values.ladder_texts);
  }
  if (is_ladder_step(values.nodes)) {
    values.ladder_texts.push_back(make_ladder_text(static_cast<long>(values.ladder_texts.size())));
    ++values.nodes;
    values.pause = pick(rng, 1, 3);
    return values.ladder_texts.back();
  }
  if (!values.ladder_texts.empty() && chance(rng, 0.3)) return pick_from(rng, values.ladder_texts);
  return zero_filled(values.take(rng), 5);
}

// An invalid text of the field's width, so that the fields after it keep
// their columns.
std::string make_invalid(random_bits& rng, const file_style& s, const std::vector<std::string>& pool, int width) {
  return fit_to_width(chance(rng, s.repeat) ? pick_from(rng, pool) : make_noise(rng, width, chance(rng, 0.5)), width);
}

std::string make_five(random_bits& rng, const file_style& s, distinct_values& values, long record) {
  if (values.ladder) return climb_ladder(rng, values);
  if (record < values.run) return zero_filled(values.take(rng), 5);
  if (record < values.run + values.burst && chance(rng, 0.9))
    return chance(rng, 0.6) ? values.burst_texts[0] : pick_from(rng, values.burst_texts);
  if (chance(rng, s.fresh)) return zero_filled(values.take(rng), 5);
  long k = pick(rng, 0, 9);
  if (k == 0) return "     ";
  if (k == 1) return make_padded_digits(rng, 5);
  if (k <= 3 || chance(rng, 1 - s.invalid * 4)) return zero_filled(pick_from(rng, s.common), 5);
  return make_invalid(rng, s, s.invalid5, 5);
}

std::string make_two(random_bits& rng, const file_style& s) {
  long k = pick(rng, 0, 9);
  if (k == 0) return "  ";
  if (k == 1) return make_padded_digits(rng, 2);
  if (k == 2 || chance(rng, s.invalid * 2)) return make_invalid(rng, s, s.invalid2, 2);
  return zero_filled(pick(rng, 0, 99), 2);
}

// A month or a day, sometimes one digit beside a blank.
std::string make_date_part(random_bits& rng, long value) {
  std::string s = zero_filled(value, 2);
  if (value < 10 && chance(rng, 0.1)) s = chance(rng, 0.5) ? std::string(" ") + s[1] : std::string(1, s[1]) + " ";
  return s;
}

// An eight-character date, cut to the field's width: valid ones, the edges
// of the calendar, years out of range, and texts that are no date at all.
// The run year and the next are never written, so that no date depends on
// the day the test runs.
std::string make_date(random_bits& rng, const file_style& s, int width, model_date today) {
  long k = pick(rng, 0, 19);
  std::string d;
  if (k == 0) {
    d = "        ";
  } else if (chance(rng, s.invalid * 2) || k == 1) {
    d = make_invalid(rng, s, s.invalid_dates, 8);
  } else {
    long year = pick(rng, 1900, today.year - 1), month = pick(rng, 1, 12), day = pick(rng, 1, 28);
    if (k == 2) year = pick(rng, today.year + 2, 2999);
    if (k == 3) year = pick(rng, 1000, 1899);
    if (k == 4) month = chance(rng, 0.5) ? 0 : pick(rng, 13, 19);
    if (k == 5) day = chance(rng, 0.2) ? 0 : pick(rng, 29, 39);
    if (k == 6) {
      const long leap_edges[] = {1900, 1996, 2000, 2001, 2004, 2100};
      year = leap_edges[pick(rng, 0, 5)];
      month = 2;
      day = 29;
    }
    d = zero_filled(year, 4) + make_date_part(rng, month) + make_date_part(rng, day);
    if (k == 7) d[static_cast<size_t>(pick(rng, 0, 3))] = ' ';
  }
  d.resize(static_cast<size_t>(width), ' ');
  const std::string near[] = {std::to_string(today.year), std::to_string(today.year + 1)};
  if (d.compare(0, 4, near[0]) == 0 || d.compare(0, 4, near[1]) == 0) d[0] = 'x';
  return d;
}

char make_code(random_bits& rng) {
  long k = pick(rng, 0, 39);
  if (k < 4) return ' ';
  if (k < 34) return static_cast<char>('0' + pick(rng, 0, 9));
  if (k < 38) return noise[static_cast<size_t>(pick(rng, 10, noise_size - 1))];
  return any_byte(rng);
}

std::string make_race(random_bits& rng, const file_style& s) {
  std::string r;
  for (int i = 0; i < 6; ++i) {
    if (chance(rng, s.set_flag)) {
      r += '1';
    } else {
      const char others[] = {'0', '0', '0', ' ', ' ', '2', 'X', '\t'};
      r += others[pick(rng, 0, 7)];
    }
  }
  return r;
}

// The fields of a record kind, and the distinct values of each
// five-character value field, by the field's place in `fields`.
struct record_sources {
  std::vector<model_field> fields;
  std::map<size_t, distinct_values> values;
  long longest_run = 0;  // no line is cut before it; on a ladder, in the whole section
};

record_sources make_sources(random_bits& rng, const file_style& s, char kind) {
  record_sources src{list_record_fields(kind), {}};
  for (size_t i = 0; i < src.fields.size(); ++i)
    if (src.fields[i].kind == model_field_kind::county || src.fields[i].kind == model_field_kind::amount)
      src.values.emplace(i, distinct_values(rng, s, s.wide ? 65537 : chance(rng, 0.85) ? pick_from(rng, s.runs) : 0L));
  for (auto& [field, values] : src.values) {
    values.ladder = !s.wide && chance(rng, 0.3);
    if (values.ladder) values.run = 0;
    src.longest_run = std::max(src.longest_run, values.ladder ? std::numeric_limits<long>::max() : values.run);
  }
  return src;
}

std::string make_record(random_bits& rng, const file_style& s, record_sources& src, long record, model_date today) {
  std::string r;
  for (size_t i = 0; i < src.fields.size(); ++i) {
    const model_field& f = src.fields[i];
    switch (f.kind) {
      case model_field_kind::not_tallied:
        for (int c = 0; c < f.width; ++c) r += static_cast<char>('0' + pick(rng, 0, 9));
        break;
      case model_field_kind::code:
        r += make_code(rng);
        break;
      case model_field_kind::race:
        r += make_race(rng, s);
        break;
      case model_field_kind::county:
      case model_field_kind::amount:
        r += make_five(rng, s, src.values.at(i), record);
        break;
      case model_field_kind::value:
        r += make_two(rng, s);
        break;
      case model_field_kind::date:
        r += make_date(rng, s, f.width, today);
        break;
    }
  }
  if (r.size() != static_cast<size_t>(src.fields.back().start + src.fields.back().width))
    ADD_FAILURE() << "a record of " << r.size() << " characters";
  // Within the opening runs no line is cut: a cut field would be a text of
  // another kind.
  const bool opening = record < src.longest_run;
  if (!opening && chance(rng, s.short_line)) {
    // Mostly cut inside a field, the county and amount fields included.
    const model_field& f = pick_from(rng, src.fields);
    r.resize(static_cast<size_t>(chance(rng, 0.7) ? f.start + pick(rng, 0, f.width - 1) : pick(rng, 0, f.start)));
  } else if (chance(rng, s.long_line)) {
    r += make_noise(rng, static_cast<int>(chance(rng, 0.9) ? pick(rng, 1, 300) : pick(rng, 300, 5000)), true);
  }
  if (!opening && chance(rng, s.nul) && !r.empty())
    r[static_cast<size_t>(pick(rng, 0, static_cast<long>(r.size()) - 1))] = '\0';
  // A record may begin with '@'; '$', '#' and '%' would end the section.
  if (!r.empty() && (r[0] == '$' || r[0] == '#' || r[0] == '%')) r[0] = '@';
  return r;
}

std::string end_line(random_bits& rng, const file_style& s) { return chance(rng, s.crlf) ? "\r\n" : "\n"; }

// A line dropped after a marker: anything at all, a marker or end
// character first included.
std::string make_dropped_line(random_bits& rng) {
  const char* starts[] = {"", "$", "#", "@", "%", "header "};
  return starts[pick(rng, 0, 5)] + make_noise(rng, static_cast<int>(pick(rng, 0, 40)), true);
}

// The opening runs of distinct values of a file's five-character fields;
// -1 for a ladder.
using run_lengths = std::vector<long>;

std::string make_section(random_bits& rng, const file_style& s, char kind, long records, model_date today,
                         run_lengths& runs) {
  record_sources src = make_sources(rng, s, kind);
  for (const auto& [field, values] : src.values) runs.push_back(values.ladder ? -1 : std::min(values.run, records));
  std::string text = make_dropped_line(rng) + end_line(rng, s);
  for (long n = 0; n < records; ++n) text += make_record(rng, s, src, n, today) + end_line(rng, s);
  return text;
}

// A whole data file: lines before the first marker, both sections in
// either order, and lines after them that are never read.
std::string make_data_file(const file_plan& plan, model_date today, run_lengths& runs) {
  random_bits rng(plan.seed);
  file_style s = make_style(rng, plan.records);
  s.wide = plan.wide;
  std::string text;
  for (long n = pick(rng, 0, 2); n > 0; --n) text += "#" + make_noise(rng, 20, false) + end_line(rng, s);
  long foster_care = plan.records, adoption = plan.records;
  if (chance(rng, 0.25)) {
    text += "$ADOPTION" + end_line(rng, s) + make_section(rng, s, 'A', adoption, today, runs);
    text += (chance(rng, 0.5) ? "#END" : "%END") + end_line(rng, s);
    text += "@FOSTER CARE" + end_line(rng, s) + make_section(rng, s, 'F', foster_care, today, runs);
  } else {
    text += "@FOSTER CARE" + end_line(rng, s) + make_section(rng, s, 'F', foster_care, today, runs);
    text += "$ADOPTION" + end_line(rng, s) + make_section(rng, s, 'A', adoption, today, runs);
  }
  if (chance(rng, 0.5))
    text += "#END" + end_line(rng, s) + "@NEVER READ\ndropped\n" + make_noise(rng, 197, false) + "\n";
  if (chance(rng, 0.3) && !text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r' && chance(rng, 0.5)) text.pop_back();
  }
  return text;
}

// A whole number of the tables, or -1.
long long read_count(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

// The sections of one report in the program's tables, without the mean
// and median rows.
std::vector<model_section> read_tables(const std::vector<std::vector<std::string>>& rows, const std::string& report) {
  std::vector<model_section> sections;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    if (r.size() != 7 || r[0] != report || r[3] == "mean" || r[3] == "median") continue;
    if (sections.empty() || sections.back().label != r[1]) sections.push_back({r[1], {}});
    sections.back().rows.push_back({r[3], r[4], read_count(r[6])});
  }
  return sections;
}

std::string describe_row(const std::vector<model_row>& rows, size_t i) {
  if (i >= rows.size()) return "none";
  std::ostringstream out;
  out << rows[i];
  return out.str();
}

// The first differences between the tables and the model, one a line.
std::string find_differences(const model_report& model, const std::vector<model_section>& tables,
                             const std::string& report) {
  std::ostringstream out;
  int shown = 0;
  if (!model.written) {
    if (!tables.empty()) out << report << ": the tables hold " << tables.size() << " sections of no report\n";
    return out.str();
  }
  for (size_t s = 0; s < std::max(model.sections.size(), tables.size()) && shown < 12; ++s) {
    if (s >= model.sections.size() || s >= tables.size() || model.sections[s].label != tables[s].label) {
      out << report << ", section " << s << ": the tables have "
          << (s < tables.size() ? tables[s].label : "none") << ", the model "
          << (s < model.sections.size() ? model.sections[s].label : "none") << "\n";
      break;
    }
    const std::vector<model_row>& want = model.sections[s].rows;
    const std::vector<model_row>& got = tables[s].rows;
    for (size_t i = 0; i < std::max(want.size(), got.size()) && shown < 12; ++i) {
      if (i < want.size() && i < got.size() && want[i] == got[i]) continue;
      out << report << " " << model.sections[s].label << ", row " << i << ": the tables have "
          << describe_row(got, i) << ", the model " << describe_row(want, i) << "\n";
      ++shown;
    }
  }
  return out.str();
}

std::string list_numbers(const std::vector<long>& numbers) {
  std::string s;
  for (long n : numbers) s += (s.empty() ? "" : " ") + std::to_string(n);
  return s;
}

model_date find_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

long read_env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The files of a run: those the environment asks for, or the suite's own,
// fewer and smaller under the sanitizers. Sizes run from an empty section
// to 100,000 records (68,000 under the sanitizers, with 65,537 distinct
// values in each five-character field).
std::vector<file_plan> find_plans() {
  std::vector<file_plan> plans;
  if (std::getenv("MORVEL_MODEL_SEED")) {
    unsigned long long seed = static_cast<unsigned long long>(read_env_number("MORVEL_MODEL_SEED", 1));
    long records = read_env_number("MORVEL_MODEL_RECORDS", 100000);
    bool wide = read_env_number("MORVEL_MODEL_WIDE", 0) != 0;
    for (long n = 0; n < read_env_number("MORVEL_MODEL_FILES", 1); ++n) plans.push_back({seed + n, records, wide});
    return plans;
  }
  const std::vector<long> sizes = MORVEL_SANITIZED ? std::vector<long>{0, 3, 140, 1100, 4200, 20000}
                                                   : std::vector<long>{0, 1, 3, 40, 70, 140, 300, 700, 1100,
                                                                       2100, 3000, 4200, 6000, 9000, 17000, 34000};
  for (size_t i = 0; i < sizes.size(); ++i) plans.push_back({i + 1, sizes[i]});
  plans.push_back(MORVEL_SANITIZED ? file_plan{1000, 68000, true} : file_plan{1000, 100000});
  return plans;
}

std::string name_plan(const ::testing::TestParamInfo<file_plan>& info) {
  return "Seed" + std::to_string(info.param.seed) + "Records" + std::to_string(info.param.records) +
         (info.param.wide ? "Wide" : "");
}

// Runs the program with --tables on the data file in `dir` (beside the
// reference files) and holds every row of its tables to the model.
void check_tables(const std::string& dir, const model_reports& model, const std::string& prefix) {
  program_result r = run_program_args(dir, {"--tables", "tables.csv", "input.txt", "fc.txt", "ad.txt"}, "", prefix);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<std::string>> rows = parse_csv(read_file(dir + "/tables.csv"));
  ASSERT_FALSE(rows.empty());
  for (size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(rows[i].size(), 7u) << "row " << i;
  EXPECT_EQ(find_differences(model.foster_care, read_tables(rows, "Foster Care"), "Foster Care"), "");
  EXPECT_EQ(find_differences(model.adoption, read_tables(rows, "Adoption"), "Adoption"), "");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CountingModel : public ::testing::TestWithParam<file_plan> {};

TEST_P(CountingModel, TablesEqualTheModel) {
  const file_plan plan = GetParam();
  SCOPED_TRACE("this file alone: MORVEL_MODEL_SEED=" + std::to_string(plan.seed) +
               " MORVEL_MODEL_RECORDS=" + std::to_string(plan.records) + (plan.wide ? " MORVEL_MODEL_WIDE=1" : ""));
  const model_date today = find_today();
  run_lengths runs;
  const std::string data = make_data_file(plan, today, runs);
  auto started = std::chrono::steady_clock::now();
  const model_reports model = count_data_file(data, today);
  double model_seconds = seconds_since(started);

  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), data);
  if (const char* keep = std::getenv("MORVEL_MODEL_KEEP"))
    write_file(std::string(keep) + "/model-" + std::to_string(plan.seed) + ".txt", data);
  // A program that loops is stopped (status 124) rather than left to the
  // suite's timeout: a minute, and a second more per thousand records.
  started = std::chrono::steady_clock::now();
  check_tables(dir.path, model, "timeout " + std::to_string(60 + plan.records / 1000));
  std::printf("[  model   ] seed %llu: %zu bytes, %lld + %lld records, distinct texts: county %zu, amounts %zu + %zu; "
              "runs %s; model %.2f s, program %.2f s\n",
              plan.seed, data.size(), model.foster_care.records, model.adoption.records, model.county_texts,
              model.foster_care_amount_texts, model.adoption_amount_texts, list_numbers(runs).c_str(), model_seconds,
              seconds_since(started));
}

INSTANTIATE_TEST_SUITE_P(RandomFiles, CountingModel, ::testing::ValuesIn(find_plans()), name_plan);

// The worked cases, files made by hand with odd lines of every kind, on
// their clock.
skip_reason find_cases_skip_reason() {
  if (list_dir(MORVEL_SHARED_CASES).empty())
    return {"SkippedNoWorkedCases", std::string("no worked cases at ") + MORVEL_SHARED_CASES};
  if (MORVEL_WITH_ASAN) return {"SkippedUnderAddressSanitizer", "faketime does not work under AddressSanitizer"};
  if (!faketime_usable()) return {"SkippedNoFaketime", "the worked cases need faketime (apt-get install faketime)"};
  return {"Runs", ""};
}

class CountingModelOnCases : public ::testing::TestWithParam<skip_reason> {};

TEST_P(CountingModelOnCases, TablesEqualTheModel) {
  const skip_reason skip = find_cases_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  int checked = 0;
  for (const std::string& name : list_dir(MORVEL_SHARED_CASES)) {
    const std::string src = std::string(MORVEL_SHARED_CASES) + "/" + name;
    if (!file_exists(src + "/input.txt")) continue;
    SCOPED_TRACE(name);
    scratch_dir dir;
    for (const char* f : {"input.txt", "elements_race", "county_names"})
      write_file(dir.file(f), read_file(src + "/" + f));
    check_tables(dir.path, count_data_file(read_file(src + "/input.txt"), {2025, 3, 7}), case_clock);
    ++checked;
  }
  EXPECT_GE(checked, 1);
}

INSTANTIATE_TEST_SUITE_P(, CountingModelOnCases, ::testing::Values(find_cases_skip_reason()), skip_reason_name());

}  // namespace
