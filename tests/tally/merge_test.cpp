// A section counted in parts and the parts' stores joined: the joined store
// must hold what one walk over all the records leaves, every count and
// every order of first appearance (characters, texts, nodes), for random
// records of both reports cut at many places, and for records whose invalid
// texts and codes first appear in every part.
#include "tally/merge.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/counting_model.h"
#include "support/random_data_file.h"
#include "support/run_support.h"
#include "tally/invalid_fields.h"
#include "tally/store.h"
#include "tally/value_tally.h"
#include "tally/walk.h"

namespace {

const run_date today{2024, 6, 30};

std::unique_ptr<tally_store> make_store(char kind) {
  auto store = std::make_unique<tally_store>();
  create_tallies(*store, kind, today);
  count_invalid_records(*store);
  return store;
}

// A record as the reader hands it out: up to its first NUL, at most 256
// characters.
void walk_text(tally_store& store, const std::string& record) {
  size_t length = std::min(record.find('\0'), record.size());
  line_text line{record.data(), static_cast<int>(std::min<size_t>(length, 256))};
  walk_record(store, line);
}

// Everything a report is made from, in the order it is kept.
std::string describe_store(const tally_store& store) {
  std::ostringstream out;
  for (int i = 0; i < code_tally_count; ++i) {
    const code_tally& t = store.code_tallies[i];
    out << "code " << i << ":";
    for (int c = 0; c < 256; ++c)
      if (t.counts[c]) out << ' ' << c << '=' << t.counts[c];
    out << " seen";
    for (int k = 0; k < t.seen_distinct; ++k) out << ' ' << int{t.seen_order[k]};
    out << '\n';
  }
  for (int i = 0; i < value_tally_count; ++i) {
    const value_tally& t = store.value_tallies[i];
    // Valid nodes in the order made, invalid ones in theirs: an invalid
    // text's node is made when its lookup is, which a walk batches, and the
    // reports show no order between the two kinds.
    std::ostringstream valid, invalid;
    for (const value_node& n : t.nodes) {
      const value_node node = n;
      (node.valid ? valid : invalid) << " [" << unpack_text(node.text) << ' ' << node_count(t, node) << ']';
    }
    out << "value " << i << ": head " << t.head << " distinct " << t.distinct_count << ":" << valid.str()
        << "\n  invalid:" << invalid.str() << '\n';
  }
  for (const race_group& g : store.races.groups)
    out << "race " << g.element_number << ": " << g.counts.two_or_more << ' ' << g.counts.unable_plus_race << ' '
        << g.counts.one_race << ' ' << g.counts.no_race << '\n';
  out << "invalid records " << store.invalid_records.counted << " texts " << store.invalid_texts.counted << '\n';
  return out.str();
}

// The store of the records walked in parts cut before each index of
// `cuts`, joined in order.
std::string walk_in_parts(char kind, const std::vector<std::string>& records, const std::vector<size_t>& cuts) {
  std::unique_ptr<tally_store> whole = make_store(kind);
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(records.size());
  for (size_t k = 0; k < ends.size(); ++k) {
    std::unique_ptr<tally_store> part = k == 0 ? nullptr : make_store(kind);
    tally_store& into = part ? *part : *whole;
    for (size_t i = from; i < ends[k]; ++i) walk_text(into, records[i]);
    if (part) merge_tallies(*whole, *part);
    from = ends[k];
  }
  finish_record_walk(*whole);
  return describe_store(*whole);
}

std::string walk_whole(char kind, const std::vector<std::string>& records) {
  return walk_in_parts(kind, records, {});
}

struct merge_case {
  const char* name;
  char kind;
  bool fresh_invalid;  // make_fresh_invalid_records, else random records
  unsigned long long seed;
  int records;
};

class MergedParts : public ::testing::TestWithParam<merge_case> {};

TEST_P(MergedParts, HoldWhatOneWalkHolds) {
  const merge_case c = GetParam();
  const std::vector<std::string> records =
      c.fresh_invalid ? make_fresh_invalid_records(c.kind, c.records)
                      : make_section_records(c.seed, c.kind, c.records, {today.year, today.month, today.day});
  const std::string want = walk_whole(c.kind, records);
  const size_t n = records.size();
  std::vector<std::vector<size_t>> cut_sets = {{0}, {1}, {n / 2}, {n - 1}, {n}, {n / 3, 2 * n / 3}, {n / 2, n / 2}};
  std::vector<size_t> eighths;
  for (size_t k = 1; k < 8; ++k) eighths.push_back(n * k / 8);
  cut_sets.push_back(eighths);
  for (size_t at = 3; at < n; at += n / 17 + 1) cut_sets.push_back({at});
  for (const std::vector<size_t>& cuts : cut_sets) {
    std::ostringstream where;
    where << "parts cut before records";
    for (size_t at : cuts) where << ' ' << at;
    SCOPED_TRACE(where.str());
    EXPECT_EQ(walk_in_parts(c.kind, records, cuts), want);
  }
}

INSTANTIATE_TEST_SUITE_P(, MergedParts,
                         ::testing::Values(merge_case{"FosterCareRandom", 'F', false, 11, 600},
                                           merge_case{"AdoptionRandom", 'A', false, 12, 600},
                                           merge_case{"FosterCareFreshInvalid", 'F', true, 0, 400},
                                           merge_case{"AdoptionFreshInvalid", 'A', true, 0, 400}),
                         [](const ::testing::TestParamInfo<merge_case>& info) { return std::string(info.param.name); });

}  // namespace
