#include "tally/date_tally.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "format/catalogue.h"
#include "tally/walk.h"
#include "format/layout.h"
#include "tally/race.h"
#include "tally/store.h"

namespace {

class DateTally : public ::testing::Test {
 protected:
  void SetUp() override { build_date_calendar(calendar, today); }
  const run_date today{2025, 3, 7};
  date_calendar calendar;
};

TEST_F(DateTally, CalendarAndRunDateEdges) {
  struct {
    const char* text;
    int width;
    bool valid;
  } cases[] = {
      {"20000229", 8, true},  {"20240229", 8, true},  {"19000229", 8, false}, {"20230229", 8, false},
      {"19000101", 8, true},  {"18991231", 8, false}, {"20250307", 8, true},  {"20250308", 8, false},
      {"20250401", 8, false}, {"20260101", 8, false}, {"20011301", 8, false}, {"20010001", 8, false},
      {"20010100", 8, false}, {"20010431", 8, false}, {"2001 507", 8, true},  {"20015 07", 8, true},
      {"200105 7", 8, true},  {" 9990101", 8, false}, {"    0101", 8, false}, {"200105  ", 8, false},
      {"2001", 8, false},     {"20015", 8, false}, {"20015", 6, true},     {"200103", 6, true},    {"202504", 6, false},
      {"200113", 6, false},   {"2001", 4, true},      {"0000", 4, false},     {"2026", 4, false},
      {"20x1", 4, false},     {"2001-5-1", 8, false},
  };
  for (const auto& c : cases) {
    int year = 0;
    EXPECT_EQ(check_date(c.text, c.width, today, &year), c.valid) << c.text << " width " << c.width;
  }
}

TEST_F(DateTally, CountsByYearBlankAndInvalid) {
  value_tally t;
  t.calendar = &calendar;
  for (const char* text : {"20010507", "        ", "20011231", "19991231", "20011301", "20011301", ""})
    count_date_text(t, text, 8);
  EXPECT_EQ(t.head, 2);
  EXPECT_EQ(t.distinct_count, 2);
  auto order = order_valid_nodes(t);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(unpack_text(t.nodes[order[0]].text), "1999");
  EXPECT_EQ(unpack_text(t.nodes[order[1]].text), "2001");
  EXPECT_EQ(node_count(t, t.nodes[order[1]]), 2);
  // A valid year and an invalid text of the same characters stay apart.
  count_date_text(t, "2001", 8);
  EXPECT_EQ(t.distinct_count, 2);
  long long invalid = 0;
  for (const value_node& n : t.nodes)
    if (!n.valid) invalid += node_count(t, n);
  EXPECT_EQ(invalid, 3);
}

TEST(LeapYear, GregorianRule) {
  EXPECT_EQ(is_leap_year(2000), 1);
  EXPECT_EQ(is_leap_year(2024), 1);
  EXPECT_EQ(is_leap_year(1900), 0);
  EXPECT_EQ(is_leap_year(2023), 0);
}

// The per-record walk counts a date column through fast paths that read its
// characters directly; check_date is the general rule. Every text of a
// generated table, put into a date column of its width, must be counted
// where the general rule puts it: Not Reported when blank, under its year
// when valid, as an invalid text otherwise.
struct date_outcome {
  long long blank = 0;
  std::map<int, long long> years;
  std::vector<std::pair<text_key, long long>> invalid;  // in order of first appearance
};

// What check_date says of every `step`th text of `texts` (each `width`
// characters) from the one at `first`.
date_outcome expect_outcome(std::string_view texts, int width, size_t first, size_t step, run_date today) {
  date_outcome o;
  std::unordered_map<text_key, size_t> invalid_index;
  const size_t w = static_cast<size_t>(width);
  for (size_t at = first * w; at < texts.size(); at += step * w) {
    const std::string_view text = texts.substr(at, w);
    int year = 0;
    if (is_blank(text)) {
      ++o.blank;
    } else if (check_date(text, width, today, &year)) {
      ++o.years[year];
    } else {
      auto [found, added] = invalid_index.try_emplace(pack_text(text), o.invalid.size());
      if (added) o.invalid.emplace_back(pack_text(text), 0);
      ++o.invalid[found->second].second;
    }
  }
  return o;
}

date_outcome read_outcome(const value_tally& tally) {
  date_outcome o;
  o.blank = tally.head;
  for (const value_node& node : tally.nodes) {
    if (node.valid)
      o.years[static_cast<int>(node_value(node))] += node_count(tally, node);
    else
      o.invalid.emplace_back(text_key{node.text}, node_count(tally, node));
  }
  return o;
}

// The first invalid text counted otherwise than expected, for the failure message.
std::string find_difference(const date_outcome& counted, const date_outcome& expected) {
  for (size_t i = 0; i < counted.invalid.size() || i < expected.invalid.size(); ++i) {
    auto text_of = [i](const date_outcome& o) {
      if (i >= o.invalid.size()) return std::string("none");
      return "text [" + unpack_text(o.invalid[i].first) + "] x" + std::to_string(o.invalid[i].second);
    };
    if (i >= counted.invalid.size() || i >= expected.invalid.size() || counted.invalid[i] != expected.invalid[i])
      return "invalid text " + std::to_string(i + 1) + ": counted " + text_of(counted) + ", expected " + text_of(expected);
  }
  return "";
}

// The dates of one year that a field of `width` characters can spell with
// months 00 to 19 and days 00 to 39, each as it is and with a blank or a
// character just outside the digits in each position: `width` characters
// each, one after the other.
std::string make_date_texts(int year, int width) {
  std::string texts;
  auto add = [&](const char* base) {
    texts.append(base, static_cast<size_t>(width));
    for (int p = 0; p < width; ++p)
      for (char c : {' ', '/', ':'}) {
        texts.append(base, static_cast<size_t>(width));
        texts[texts.size() - static_cast<size_t>(width - p)] = c;
      }
  };
  char base[40];
  for (int month = 0; month <= (width > 4 ? 19 : 0); ++month)
    for (int day = 0; day <= (width > 6 ? 39 : 0); ++day) {
      std::snprintf(base, sizeof base, "%04d%02d%02d", year, month, day);
      add(base);
    }
  return texts;
}


// The date columns of the width in a report kind's catalogue.
std::vector<const catalogue_entry*> find_date_columns(char kind, int width) {
  std::vector<const catalogue_entry*> columns;
  for (const catalogue_entry& e : find_catalogue(kind))
    if (e.kind == tally_kind::date && e.field_width == width) columns.push_back(&e);
  return columns;
}

// Counts every text of the given years through the walk, the texts dealt
// out over the date columns of the width (each record holds one text in
// each column), and compares, year by year and column by column, with what
// check_date says of each text.
void check_walk_against_date_check(char kind, int width, run_date run, const std::vector<int>& years) {
  const std::vector<const catalogue_entry*> columns = find_date_columns(kind, width);
  const size_t w = static_cast<size_t>(width);
  std::string line(static_cast<size_t>(kind == 'F' ? foster_care_record_end : adoption_record_end), ' ');
  auto tallies = std::make_unique<tally_store>();
  for (int year : years) {
    SCOPED_TRACE(std::string("run date ") + std::to_string(run.year) + "-" + std::to_string(run.month) + "-" +
                 std::to_string(run.day) + ", report " + kind + ", texts of " + std::to_string(year));
    std::string texts = make_date_texts(year, width);
    // Blank texts fill the last record.
    while (texts.size() / w % columns.size() != 0) texts.append(w, ' ');
    create_tallies(*tallies, kind, run);
    for (size_t at = 0; at < texts.size(); at += columns.size() * w) {
      for (size_t c = 0; c < columns.size(); ++c)
        line.replace(static_cast<size_t>(columns[c]->field_start), w, texts, at + c * w, w);
      walk_record(*tallies, {line.data(), static_cast<int>(line.size())});
    }
    finish_record_walk(*tallies);
    for (size_t c = 0; c < columns.size(); ++c) {
      SCOPED_TRACE("element " + std::to_string(columns[c]->number));
      const date_outcome expected = expect_outcome(texts, width, c, columns.size(), run);
      const date_outcome counted = read_outcome(tallies->value_tallies[columns[c]->tally_slot]);
      ASSERT_TRUE(counted.invalid == expected.invalid) << find_difference(counted, expected);
      ASSERT_EQ(counted.blank, expected.blank);
      ASSERT_EQ(counted.years, expected.years);
    }
  }
}

class DatePaths : public ::testing::TestWithParam<int> {};

// The whole table for one run date, in the first report kind with date
// fields of the width; then, in both kinds, several run dates on the years
// around the run year, where the run date bounds what is valid.
TEST_P(DatePaths, WalkCountsEveryDateAsTheDateCheckJudgesIt) {
  const int width = GetParam();
  const run_date table_run = {2024, 2, 15};
  std::vector<int> years;
  for (int y = 1899; y <= 2101; ++y) years.push_back(y);
  bool table_counted = false;
  for (char kind : {'F', 'A'}) {
    if (find_date_columns(kind, width).empty()) continue;
    if (!table_counted) check_walk_against_date_check(kind, width, table_run, years);
    table_counted = true;
    for (run_date run : {table_run, run_date{2000, 2, 29}, run_date{2100, 12, 31}, run_date{1900, 1, 1}})
      check_walk_against_date_check(kind, width, run, {run.year - 1, run.year, run.year + 1});
  }
  EXPECT_TRUE(table_counted) << "no date field of width " << width;
}

INSTANTIATE_TEST_SUITE_P(Widths, DatePaths, ::testing::Values(8, 6, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "Width" + std::to_string(info.param); });

}  // namespace
