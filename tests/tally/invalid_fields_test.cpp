// The invalid fields of a walked record, as the listing reads them from the
// walk's logs, and the walk's own count of the records that hold one: hand
// records of each kind of field and line against what each must give, and
// random records, at every level of byte-parallel code, against the plain
// counting model's invalid rows for the same record.
#include "tally/invalid_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "format/catalogue.h"
#include "format/layout.h"
#include "model/section_model.h"
#include "support/counting_model.h"
#include "support/run_support.h"
#include "tally/simd.h"
#include "tally/store.h"
#include "tally/walk.h"

namespace {

const run_date today{2024, 6, 30};

// A store of the report kind whose walk both counts the records holding an
// invalid value and logs its invalid codes, as with the listing and the
// page; or only counts, as with the page alone.
struct walked_store {
  std::unique_ptr<tally_store> store = std::make_unique<tally_store>();
  invalid_log_place place;
  walked_store(char kind, bool logged, simd_level level = find_widest_simd_level()) {
    create_tallies(*store, kind, today);
    store->simd = std::min(level, store->simd);
    count_invalid_records(*store);
    if (logged) place = log_invalid_codes(*store);
  }
};

// An invalid field as a test states it: the entry's number, the text, why.
struct stated_field {
  int number;
  std::string text;
  invalid_reason reason;
  bool operator==(const stated_field&) const = default;
};

void PrintTo(const stated_field& f, std::ostream* os) {
  *os << "{" << f.number << ", \"" << f.text << "\", " << invalid_reason_phrase(f.reason) << "}";
}

// Walks one record and states the invalid fields found, in entry order.
std::vector<stated_field> walk_and_find(walked_store& w, const std::string& record) {
  const line_text line = test_line(record);
  walk_record(*w.store, line);
  invalid_field fields[invalid_field_limit];
  const int count = find_invalid_fields(*w.store, line, w.place, fields);
  std::sort(fields, fields + count, [](const invalid_field& a, const invalid_field& b) { return a.entry < b.entry; });
  std::vector<stated_field> stated;
  for (int i = 0; i < count; ++i) {
    const catalogue_entry& e = find_catalogue(w.store->report_kind)[static_cast<size_t>(fields[i].entry)];
    const std::string text =
        record.substr(static_cast<size_t>(fields[i].start), static_cast<size_t>(fields[i].length));
    stated.push_back({e.number, text, fields[i].reason});
  }
  return stated;
}

// A record of blanks with texts put at 1-based columns, then cut to
// `length` characters (0 keeps it whole).
struct hand_record {
  const char* what;
  char kind;
  std::vector<std::pair<int, std::string>> texts;
  size_t length;
  std::vector<stated_field> expected;
};

std::string make_record(const hand_record& h) {
  std::string record = blank_record(h.kind);
  put_at(record, 1, "22202409");
  for (const auto& [column, text] : h.texts) put_at(record, column, text);
  if (h.length) record.resize(h.length);
  return record;
}

using ir = invalid_reason;

TEST(InvalidFields, EachKindOfFieldAndLineGivesItsInvalidValuesAndIsCountedWhenItHoldsOne) {
  const std::vector<hand_record> cases = {
      {"a record of blanks", 'F', {}, 0, {}},
      {"allowed codes, flags, a padded county code and valid dates", 'F',
       {{9, " 12  "}, {26, "20240630"}, {42, "2"}, {43, "1 0   "}, {49, "3"}, {57, "0"}}, 0, {}},
      {"a code outside its range", 'F', {{42, "9"}}, 0, {{7, "9", ir::not_allowed_code}}},
      {"a letter in a code column", 'F', {{118, "x"}}, 0, {{41, "x", ir::not_allowed_code}}},
      {"a race flag that is neither 0, 1 nor blank", 'F', {{43, "1020 1"}}, 0, {{82, "2", ir::not_allowed_code}}},
      {"a county code that is not a number", 'F', {{9, "2a,01"}}, 0, {{3, "2a,01", ir::not_a_number}}},
      {"dates of each fault", 'F', {{26, "20241301"}, {34, "18991231"}, {58, "20240701"}, {68, "2024AB01"}}, 0,
       {{5, "20241301", ir::not_calendar_date},
        {6, "18991231", ir::before_1900},
        {18, "20240701", ir::after_run_date},
        {20, "2024AB01", ir::not_a_date}}},
      {"invalid values of several kinds, in report order", 'F', {{42, "7"}, {9, "x"}, {45, "9"}, {100, "-1"}}, 0,
       {{3, "x    ", ir::not_a_number}, {7, "7", ir::not_allowed_code}, {82, "9", ir::not_allowed_code},
        {24, "-1", ir::not_a_number}}},
      {"a short line that ends before the invalid code", 'F', {{42, "9"}}, 41, {}},
      {"a short line that ends with it", 'F', {{42, "9"}}, 42, {{7, "9", ir::not_allowed_code}}},
      {"a short line that ends inside a date", 'F', {{26, "2024"}}, 29, {{5, "2024", ir::not_a_date}}},
      {"a short line with an invalid race flag", 'F', {{43, "01X"}}, 45, {{82, "X", ir::not_allowed_code}}},
      {"an adoption code and amount", 'A', {{21, "5"}, {106, "12x45"}}, 0,
       {{4, "5", ir::not_allowed_code}, {36, "12x45", ir::not_a_number}}},
      {"an adoption race flag and a date after the run date", 'A', {{29, "00100."}, {22, "202407"}}, 0,
       {{5, "202407", ir::after_run_date}, {75, ".", ir::not_allowed_code}}},
  };
  for (const hand_record& h : cases) {
    SCOPED_TRACE(h.what);
    walked_store w(h.kind, true);
    // Stated in catalogue order, the order of the listing's rows.
    EXPECT_EQ(walk_and_find(w, make_record(h)), h.expected);
    EXPECT_EQ(w.store->invalid_records.counted, h.expected.empty() ? 0u : 1u);
    // Nothing more to read until the next record.
    invalid_field fields[invalid_field_limit];
    EXPECT_EQ(find_invalid_fields(*w.store, test_line(make_record(h)), w.place, fields), 0);
  }
}

TEST(InvalidFields, AnInvalidCodeIsCountedEveryTimeThoughAPlainWalkStopsLookingAtIt) {
  // Without the listing the walk widens a code column's range by the
  // codes next to it that it has met: element 07 (codes 1 and 2) then
  // takes 3 and 0 without a look. Each record holding one still counts.
  for (char c : {'3', '0', '9'}) {
    walked_store w('F', false);
    std::string record = make_record({"", 'F', {{42, std::string(1, c)}}, 0, {}});
    std::string clean = make_record({"", 'F', {{42, "1"}}, 0, {}});
    for (int i = 0; i < 5; ++i) {
      walk_record(*w.store, test_line(record));
      walk_record(*w.store, test_line(clean));
    }
    EXPECT_EQ(w.store->invalid_records.counted, 5u) << c;
  }
  // A walk that does not count leaves the count alone.
  auto plain = std::make_unique<tally_store>();
  create_tallies(*plain, 'F', today);
  walk_record(*plain, test_line(make_record({"", 'F', {{42, "9"}}, 0, {}})));
  EXPECT_EQ(plain->invalid_records.counted, 0u);
}

// Random records, some clean, some damaged here and there, some cut short
// or made long, for each kind of field as the model's layout lists them.
struct record_maker {
  std::mt19937_64 random;
  unsigned pick(unsigned n) { return static_cast<unsigned>(random() % n); }
  char junk() {
    static const char junk[] = "0123456789 AXx-+./\t\x7f\xe9";
    return junk[pick(sizeof junk - 1)];
  }
  // A valid text of the field, or blanks.
  std::string valid_text(const model_field& f) {
    const size_t width = static_cast<size_t>(f.width);
    if (f.kind == model_field_kind::not_tallied || pick(3) == 0) return std::string(width, ' ');
    switch (f.kind) {
      case model_field_kind::code:
        return "1";  // a code of every range
      case model_field_kind::race:
        return pick(2) ? "010000" : "000011";
      case model_field_kind::date:
        return std::string("20010507").substr(0, width);
      default:
        return std::string(width - 1, '1') + "0";
    }
  }
  std::string record(char kind) {
    std::string line = blank_record(kind);
    const unsigned damage = std::vector<unsigned>{0, 0, 1, 3, 20}[pick(5)];  // in 100 characters
    for (const model_field& f : list_record_fields(kind)) {
      if (f.element <= 2) continue;  // the state and period stay
      std::string text = valid_text(f);
      for (char& c : text)
        if (pick(100) < damage) c = junk();
      line.replace(static_cast<size_t>(f.start), text.size(), text);
    }
    put_at(line, 1, "22202409");
    switch (pick(8)) {
      case 0:
        line.resize(8 + pick(static_cast<unsigned>(line.size()) - 8));
        break;
      case 1:
        line += std::string(pick(40), 'Z');
        break;
      default:
        break;
    }
    return line;
  }
};

// The model's invalid (section label, text) pairs of one record.
using labelled_texts = std::vector<std::pair<std::string, std::string>>;
labelled_texts model_invalid_texts(char kind, const std::string& record) {
  const std::string data = (kind == 'F' ? "@FC\ndropped\n" : "$AD\ndropped\n") + record + "\n#END\n";
  const model_reports reports = count_data_file(data, {today.year, today.month, today.day});
  labelled_texts texts;
  for (const model_section& s : (kind == 'F' ? reports.foster_care : reports.adoption).sections)
    for (const model_row& row : s.rows)
      if (row.kind == "invalid") texts.push_back({s.label, row.value});
  std::sort(texts.begin(), texts.end());
  return texts;
}

labelled_texts walked_invalid_texts(walked_store& w, const std::string& record) {
  const line_text line = test_line(record);
  walk_record(*w.store, line);
  invalid_field fields[invalid_field_limit];
  const int count = find_invalid_fields(*w.store, line, w.place, fields);
  labelled_texts texts;
  for (int i = 0; i < count; ++i)
    texts.push_back({section_label(find_catalogue(w.store->report_kind)[static_cast<size_t>(fields[i].entry)]),
                     record.substr(static_cast<size_t>(fields[i].start), static_cast<size_t>(fields[i].length))});
  std::sort(texts.begin(), texts.end());
  return texts;
}

void expect_walk_finds_what_the_model_finds(char kind, unsigned seed) {
  record_maker maker{std::mt19937_64(seed)};
  std::vector<std::string> records;
  std::vector<labelled_texts> expected;
  std::uint64_t holding = 0;
  for (int i = 0; i < 600; ++i) {
    records.push_back(maker.record(kind));
    expected.push_back(model_invalid_texts(kind, records.back()));
    holding += expected.back().empty() ? 0 : 1;
  }
  // Both kinds of record are there to be told apart.
  ASSERT_GT(holding, 100u);
  ASSERT_LT(holding, 500u);
  for (simd_level level : {simd_level::scalar, simd_level::sse2, simd_level::avx2}) {
    if (level > find_widest_simd_level()) continue;
    SCOPED_TRACE(testing::Message() << kind << " seed " << seed << " level " << static_cast<int>(level));
    walked_store listed(kind, true, level), counted(kind, false, level);
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(walked_invalid_texts(listed, records[i]), expected[i]) << "record " << i << ": " << records[i];
      walk_record(*counted.store, test_line(records[i]));
    }
    EXPECT_EQ(listed.store->invalid_records.counted, holding);
    EXPECT_EQ(counted.store->invalid_records.counted, holding);
  }
}

TEST(InvalidFields, RandomRecordsHoldTheInvalidValuesTheCountingModelFinds) {
  for (unsigned seed : {11u, 12u}) {
    expect_walk_finds_what_the_model_finds('F', seed);
    expect_walk_finds_what_the_model_finds('A', seed);
  }
}

}  // namespace
