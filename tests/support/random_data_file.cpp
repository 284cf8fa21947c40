// Random data files: both sections in either order, with the texts every
// field can hold (valid values, blanks, invalid texts of every kind, control
// characters, NUL bytes, carriage returns, short and long lines) and many
// distinct texts in the county code and the amounts.
#include "support/random_data_file.h"

#include <gtest/gtest.h>

#include "support/run_support.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

void PrintTo(const file_plan& plan, std::ostream* os) {
  *os << "seed " << plan.seed << ", " << plan.records << " records" << (plan.wide ? ", wide" : "");
}

namespace {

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

std::string make_section(random_bits& rng, const file_style& s, char kind, long records, model_date today,
                         run_lengths& runs) {
  record_sources src = make_sources(rng, s, kind);
  for (const auto& [field, values] : src.values) runs.push_back(values.ladder ? -1 : std::min(values.run, records));
  std::string text = make_dropped_line(rng) + end_line(rng, s);
  for (long n = 0; n < records; ++n) text += make_record(rng, s, src, n, today) + end_line(rng, s);
  return text;
}

}  // namespace

// GCC 12 warns here, falsely, of overlapping copies (-Wrestrict) in the
// concatenations of a literal and a string. They stay as they are: the
// order in which a compiler draws their random parts is the files' own.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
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
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::vector<std::string> make_section_records(unsigned long long seed, char kind, long records, model_date today) {
  random_bits rng(seed);
  file_style s = make_style(rng, records);
  record_sources src = make_sources(rng, s, kind);
  std::vector<std::string> lines;
  for (long n = 0; n < records; ++n) lines.push_back(make_record(rng, s, src, n, today));
  return lines;
}

std::vector<std::string> make_fresh_invalid_records(char kind, int count) {
  std::vector<std::string> records;
  const std::vector<model_field> fields = list_record_fields(kind);
  for (int i = 0; i < count; ++i) {
    std::string r = blank_record(kind);
    const int fresh = i / 10, old = (i * 7) % (i / 10 + 1);
    for (const model_field& f : fields) {
      char text[16] = {};
      if (f.kind == model_field_kind::code || f.kind == model_field_kind::race) {
        text[0] = static_cast<char>(i % 10 == 0 ? 'A' + fresh % 26 : i % 10 == 5 ? 'a' + old % 26 : '0' + i % 2);
      } else if (f.kind == model_field_kind::date) {
        if (i % 10 == 0 || i % 10 == 5)
          std::snprintf(text, sizeof text, "9%07d", i % 10 == 0 ? fresh : old);
        else
          std::snprintf(text, sizeof text, "%s", i % 3 == 0 ? "20010101" : "200113");
      } else if (f.kind != model_field_kind::not_tallied) {
        if (i % 10 == 0 || i % 10 == 5)
          std::snprintf(text, sizeof text, "%c%d", i % 10 == 0 ? 'X' : 'Y', i % 10 == 0 ? fresh : old);
        else
          std::snprintf(text, sizeof text, "%0*d", i % 3 == 0 ? f.width : 1, 5);
      }
      std::string field(text);
      field.resize(std::min(field.size(), static_cast<size_t>(f.width)));
      if (!field.empty()) put_at(r, f.start, field);
    }
    records.push_back(r);
  }
  return records;
}
