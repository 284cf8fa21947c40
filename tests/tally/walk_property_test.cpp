// The per-record walk against the general routines: random records, read
// through the input reader as the run reads them, are counted once by the
// walk (with what it folds in when the section ends) and once entry by
// entry by tally_code_field, tally_code_position, tally_value_field,
// count_date_text and count_race_combinations; every tally must come out
// the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "format/catalogue.h"
#include "run/input.h"
#include "support/run_support.h"
#include "tally/code_tally.h"
#include "tally/date_tally.h"
#include "tally/field.h"
#include "tally/race.h"
#include "tally/simd.h"
#include "tally/store.h"
#include "tally/value_tally.h"
#include "tally/walk.h"

namespace {

// Random field texts, weighted towards what the walk treats apart: valid
// and blank fields, digits the calendar rejects, padded digits, race flags
// other than 0 and 1.
struct record_maker {
  std::mt19937_64 random;

  unsigned pick(unsigned n) { return static_cast<unsigned>(random() % n); }
  char digit() { return static_cast<char>('0' + pick(10)); }
  char junk() {
    static const char junk[] = " 0123456789AXx-+.\t/:~\x7f\xe9";
    return junk[pick(sizeof junk - 1)];
  }

  std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += digit();
    return s;
  }

  std::string date(int width) {
    std::string d;
    switch (pick(12)) {
      case 0:
        return std::string(static_cast<size_t>(width), ' ');
      case 1:
        d = digits(width);  // mostly not a date
        break;
      case 2:  // around the run date 2025-03-07
        d = std::string("2025") + (pick(2) ? "03" : "02") + (pick(2) ? "07" : "08");
        break;
      case 3:  // 29 February
        d = std::to_string(1896 + 4 * static_cast<int>(pick(40))) + "0229";
        break;
      case 4: {  // a padded month or day
        d = "2001" + std::string(pick(2) ? " 5" : "5 ") + (pick(2) ? "07" : " 7");
        break;
      }
      case 5:  // junk anywhere
        d = "19991231";
        d[pick(8)] = junk();
        break;
      default: {  // a valid date of some year
        int year = 1890 + static_cast<int>(pick(140));
        int month = 1 + static_cast<int>(pick(12));
        int day = 1 + static_cast<int>(pick(31));
        char text[40];
        std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
        d = text;
      }
    }
    d.resize(static_cast<size_t>(width), ' ');
    return d.substr(0, static_cast<size_t>(width));
  }

  std::string value(int width) {
    std::string v;
    switch (pick(6)) {
      case 0:
        return std::string(static_cast<size_t>(width), ' ');
      case 1:  // padded digits
        v = std::string(pick(static_cast<unsigned>(width)), ' ') + digits(1 + static_cast<int>(pick(2)));
        break;
      case 2:
        v = digits(width);
        v[pick(static_cast<unsigned>(width))] = junk();
        break;
      default:
        v = digits(width);
    }
    v.resize(static_cast<size_t>(width), ' ');
    return v.substr(0, static_cast<size_t>(width));
  }

  std::string flags() {
    std::string f(6, '0');
    switch (pick(6)) {
      case 0:
        return "      ";
      case 1:  // corrupted: any of 0, 1, blank, 2, X, tab in each position
        for (char& c : f) c = "01 2X\t"[pick(6)];
        return f;
      default:
        for (char& c : f) c = pick(3) == 0 ? '1' : '0';
        return f;
    }
  }

  char code() { return pick(4) == 0 ? junk() : digit(); }

  // One record of the report kind, then damaged now and then: cut short,
  // made long, given a NUL byte or a carriage return.
  std::string record(char kind) {
    std::string line = blank_record(kind);
    for (const catalogue_entry& e : find_catalogue(kind)) {
      size_t at = static_cast<size_t>(e.field_start);
      size_t width = static_cast<size_t>(e.field_width);
      switch (e.kind) {
        case tally_kind::code:
          line[at] = code();
          break;
        case tally_kind::position:
          if (e.number % 10 == 0) line.replace(at, 6, flags());
          break;
        case tally_kind::date:
          line.replace(at, width, date(e.field_width));
          break;
        case tally_kind::value:
          line.replace(at, width, value(e.field_width));
          break;
        default:
          break;
      }
    }
    switch (pick(10)) {
      case 0:
        line.resize(pick(static_cast<unsigned>(line.size())));
        break;
      case 1:
        line[pick(static_cast<unsigned>(line.size()))] = '\0';
        break;
      case 2:
        line += std::string(pick(300), 'Z');
        break;
      case 3:
        line += '\r';
        break;
      default:
        break;
    }
    // A record must not end its section.
    if (!line.empty() && (line[0] == '$' || line[0] == '#' || line[0] == '%')) line[0] = '2';
    return line;
  }
};

struct code_view {
  std::array<std::uint64_t, 256> counts;
  std::vector<unsigned char> invalid;
  bool operator==(const code_view&) const = default;
};

code_view view_code(const code_tally& t, const catalogue_entry& e) {
  code_view v;
  for (int c = 0; c < 256; ++c) v.counts[static_cast<size_t>(c)] = t.counts[c];
  v.invalid = find_invalid_codes(t, e.first_code, e.last_code);
  return v;
}

// What the reports read of a value or date tally.
struct value_view {
  long long head;
  int distinct;
  std::vector<std::pair<std::string, long long>> valid, invalid;
  bool operator==(const value_view&) const = default;
};

value_view view_value(const value_tally& t) {
  value_view v{t.head, t.distinct_count, {}, {}};
  for (std::uint32_t i : order_valid_nodes(t)) v.valid.push_back({unpack_text(t.nodes[i].text), node_count(t, t.nodes[i])});
  for (const value_node& n : t.nodes)
    if (!n.valid) v.invalid.push_back({unpack_text(n.text), node_count(t, n)});
  return v;
}

// Reads `lines` back through the input reader (as a section of the report
// kind's file) and returns the record texts as the walk sees them.
std::vector<std::string> read_back(const std::vector<std::string>& lines) {
  scratch_dir dir;
  std::string file;
  for (const std::string& line : lines) file += line + '\n';
  write_file(dir.file("in.txt"), file);
  std::vector<std::string> texts;
  input_file in;
  EXPECT_EQ(open_input_file(in, dir.file("in.txt").c_str()), 1);
  while (read_next_line(in)) texts.emplace_back(in.line.data, static_cast<size_t>(in.line.length));
  close_input_file(in);
  return texts;
}

void expect_walk_matches_general_routines(char kind, unsigned seed, simd_level level) {
  const run_date today{2025, 3, 7};
  record_maker maker{std::mt19937_64(seed)};
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back(maker.record(kind));
  std::vector<std::string> texts = read_back(lines);
  ASSERT_EQ(texts.size(), lines.size());
  // What the reader hands out: no carriage return before the line feed, at
  // most record_keep characters, nothing from a NUL byte on.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string expected = lines[i];
    if (!expected.empty() && expected.back() == '\r') expected.pop_back();
    expected = expected.substr(0, std::min(expected.size(), static_cast<size_t>(record_keep)));
    expected = expected.substr(0, expected.find('\0'));
    ASSERT_EQ(texts[i], expected) << "line " << i + 1;
  }

  // The general routines, entry by entry, into tallies of their own.
  std::vector<code_tally> codes(code_tally_count);
  std::vector<value_tally> values(value_tally_count);
  date_calendar calendar;
  build_date_calendar(calendar, today);
  for (value_tally& t : values) t.calendar = &calendar;
  race_groups races = make_race_groups(kind);
  for (const std::string& text : texts) {
    const line_text line = test_line(text);
    for (const catalogue_entry& e : find_catalogue(kind)) {
      switch (e.kind) {
        case tally_kind::code:
          tally_code_field(line, kind, e.number, codes[static_cast<size_t>(e.tally_slot)]);
          break;
        case tally_kind::position:
          tally_code_position(line, kind, e.number, codes[static_cast<size_t>(e.tally_slot)]);
          break;
        case tally_kind::value:
          tally_value_field(line, kind, e.number, values[static_cast<size_t>(e.tally_slot)]);
          break;
        case tally_kind::date:
          count_date_text(values[static_cast<size_t>(e.tally_slot)], cut_field(line, kind, e.number), e.field_width);
          break;
        case tally_kind::race_combinations:
          count_race_combinations(races, line);
          break;
        default:
          break;
      }
    }
  }
  std::vector<race_combination> general_races;
  for (int g = 0; g < race_groups_per_report; ++g) general_races.push_back(races.groups[g].counts);

  // The walk, into the store's tallies.
  auto tallies = std::make_unique<tally_store>();
  create_tallies(*tallies, kind, today);
  tallies->simd = level;
  for (const std::string& text : texts) walk_record(*tallies, test_line(text));
  finish_record_walk(*tallies);

  for (const catalogue_entry& e : find_catalogue(kind)) {
    size_t slot = static_cast<size_t>(e.tally_slot);
    if (e.kind == tally_kind::code || e.kind == tally_kind::position) {
      EXPECT_TRUE(view_code(tallies->code_tallies[slot], e) == view_code(codes[slot], e))
          << kind << " entry " << e.number << ", seed " << seed << ", level " << static_cast<int>(level);
    }
    if (e.kind == tally_kind::value || e.kind == tally_kind::date) {
      EXPECT_TRUE(view_value(tallies->value_tallies[slot]) == view_value(values[slot]))
          << kind << " entry " << e.number << ", seed " << seed << ", level " << static_cast<int>(level);
    }
  }
  for (int g = 0; g < race_groups_per_report; ++g) {
    const race_combination& walked = tallies->races.groups[g].counts;
    const race_combination& general = general_races[static_cast<size_t>(g)];
    EXPECT_EQ(walked.two_or_more, general.two_or_more) << kind << " group " << g;
    EXPECT_EQ(walked.unable_plus_race, general.unable_plus_race) << kind << " group " << g;
    EXPECT_EQ(walked.one_race, general.one_race) << kind << " group " << g;
    EXPECT_EQ(walked.no_race, general.no_race) << kind << " group " << g;
  }
}

// Every level of byte-parallel code the build has and the processor runs.
std::vector<simd_level> find_runnable_levels() {
  std::vector<simd_level> levels;
  for (simd_level level : {simd_level::scalar, simd_level::sse2, simd_level::avx2})
    if (level <= find_widest_simd_level()) levels.push_back(level);
  return levels;
}

TEST(WalkProperty, FosterCareRecordsCountAsTheGeneralRoutinesCountThem) {
  for (simd_level level : find_runnable_levels())
    for (unsigned seed : {1u, 2u, 3u}) expect_walk_matches_general_routines('F', seed, level);
}

TEST(WalkProperty, AdoptionRecordsCountAsTheGeneralRoutinesCountThem) {
  for (simd_level level : find_runnable_levels())
    for (unsigned seed : {4u, 5u, 6u}) expect_walk_matches_general_routines('A', seed, level);
}

}  // namespace
