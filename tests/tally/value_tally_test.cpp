#include "tally/value_tally.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "support/run_support.h"
#include <vector>

#include "tally/field.h"

namespace {

// Feeds one text per record into foster care element `element`.
void feed(value_tally& t, int element, int column, int width, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    std::string line(197, ' ');
    line.replace(static_cast<size_t>(column - 1), static_cast<size_t>(width), text);
    tally_value_field(test_line(line), 'F', element, t);
  }
}

struct shown {
  std::string text;
  long long count;
  bool operator==(const shown&) const = default;
};

std::vector<shown> valid_rows(const value_tally& t) {
  std::vector<shown> rows;
  for (std::uint32_t i : order_valid_nodes(t)) rows.push_back({unpack_text(t.nodes[i].text), node_count(t, t.nodes[i])});
  return rows;
}

std::vector<shown> invalid_rows(const value_tally& t) {
  std::vector<shown> rows;
  for (const value_node& n : t.nodes)
    if (!n.valid) rows.push_back({unpack_text(n.text), node_count(t, n)});
  return rows;
}

TEST(ValueTally, OrdersValuesAndKeepsInvalidTextsInArrivalOrder) {
  value_tally t;
  feed(t, 19, 66, 2, {"12", "05", "12", "30", "  ", "AB", "1X", "AB", "00"});
  EXPECT_EQ(t.head, 1);
  EXPECT_EQ(t.distinct_count, 4);
  EXPECT_EQ(valid_rows(t), (std::vector<shown>{{"00", 1}, {"05", 1}, {"12", 2}, {"30", 1}}));
  EXPECT_EQ(invalid_rows(t), (std::vector<shown>{{"AB", 2}, {"1X", 1}}));
  EXPECT_EQ(count_value_records(t), 9);
}

TEST(ValueTally, SameNumberWrittenTwoWaysKeepsTwoNodesInArrivalOrder) {
  value_tally t;
  feed(t, 19, 66, 2, {" 5", "05", "5 ", " 5", "04"});
  EXPECT_EQ(t.distinct_count, 4);
  EXPECT_EQ(valid_rows(t), (std::vector<shown>{{"04", 1}, {" 5", 2}, {"05", 1}, {"5 ", 1}}));
}

TEST(ValueTally, CountyCodeWithBlanksIsNotReported) {
  value_tally county, amount;
  feed(county, 3, 9, 5, {"2200 ", " 2200", "22 07", "22007"});
  EXPECT_EQ(county.head, 2);
  EXPECT_EQ(valid_rows(county), (std::vector<shown>{{"22007", 1}}));
  EXPECT_EQ(invalid_rows(county), (std::vector<shown>{{"22 07", 1}}));
  // In other value elements a padded number is a value of its own.
  feed(amount, 66, 193, 5, {"  450", "00450", "450  "});
  EXPECT_EQ(amount.head, 0);
  EXPECT_EQ(amount.distinct_count, 3);
}

TEST(ValueTally, ManyDistinctTextsStayFindable) {
  value_tally t;
  for (int i = 0; i < 20000; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%05d", (i * 7919) % 20000);
    count_invalid_value(t, text);
    count_invalid_value(t, text);
  }
  EXPECT_EQ(t.nodes.size(), 20000u);
  for (const value_node& n : t.nodes) ASSERT_EQ(n.count, 2);
}

// Tallies of a store queue their invalid texts' lookups and make them a
// batch at a time; each tally's invalid rows must be those of a plain count
// in arrival order, whatever batches the texts fall into, while valid texts
// are counted at once beside them.
TEST(ValueTally, QueuedLookupsCountEachTextInArrivalOrder) {
  invalid_text_log log;
  node_lookup_queue queue;
  value_tally tallies[2];
  for (value_tally& t : tallies) {
    t.invalid_log = &log;
    t.lookups = &queue;
  }
  std::vector<shown> model[2];
  auto count_in_model = [&](int k, const std::string& text) {
    for (shown& row : model[k])
      if (row.text == text) return void(++row.count);
    model[k].push_back({text, 1});
  };
  std::mt19937 random(5);
  long long valid = 0;
  for (int i = 0; i < 5000; ++i) {
    int k = static_cast<int>(random() % 2);
    // Few distinct texts at first (repeats within a batch), then many (the
    // index grows while a batch is made).
    unsigned range = i < 300 ? 40 : 4000;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "X%u", static_cast<unsigned>(random() % range));
    std::string text = buffer;
    count_invalid_value(tallies[k], text);
    count_in_model(k, text);
    if (i % 7 == 0) {
      count_other_value_text(tallies[k], " 7", false);
      ++valid;
    }
    ASSERT_EQ(log.counted, static_cast<std::uint64_t>(i + 1));
    ASSERT_EQ(log.tallies[i % invalid_log_size], &tallies[k]);
  }
  make_node_lookups(queue);
  EXPECT_EQ(queue.count, 0u);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(invalid_rows(tallies[k]), model[k]) << "tally " << k;
  long long valid_counted = 0;
  for (const value_tally& t : tallies)
    for (const shown& row : valid_rows(t)) valid_counted += row.text == " 7" ? row.count : 0;
  EXPECT_EQ(valid_counted, valid);
}

// A node's value is worked out from its packed text; it must be what
// text_value reads from the text itself.
TEST(ValueTally, NodeValueReadsTheTextAsTextValueDoes) {
  std::mt19937 random(3);
  const char chars[] = "0123456789012345678901234567890123456789  +-\tA.";
  for (int i = 0; i < 100000; ++i) {
    std::string text(1 + random() % 8, ' ');
    for (char& c : text) c = chars[random() % (sizeof chars - 1)];
    value_node node{pack_text(text), 0, 1, 0, 0};
    ASSERT_EQ(node_value(node), text_value(text)) << '"' << text << '"';
  }
}

// Many distinct full-width values are counted in the direct counts, beside
// the hash index; texts counted through the index after them (invalid
// texts, short valid ones) must each stay one node with its whole count,
// however many direct nodes came first. The direct values are cut off at
// points around every doubling of the index and every chunk of nodes.
TEST(ValueTally, TextsHashedAfterManyDirectValuesKeepOneNodeEach) {
  std::vector<size_t> cuts;
  for (size_t p = 16; p <= 65536; p *= 2)
    for (long d : {-2L, -1L, 0L, 1L, 2L}) cuts.push_back(static_cast<size_t>(static_cast<long>(p) + d));
  const std::vector<std::string> hashed = {"-1234", "2", "AB", "9 9", "-1234", "2", "\t1", "AB"};
  for (size_t cut : cuts) {
    value_tally t;
    std::map<std::string, long long> expected;
    for (size_t v = 0; v < cut; ++v) {
      char text[8];
      std::snprintf(text, sizeof text, "%05zu", (v * 7919) % 100000);
      count_value_text(t, text, 5, false);
      ++expected[text];
      // Some hashed texts arrive in between, and again at the end.
      if (v % 4099 == 7) {
        count_value_text(t, "XYZ", 5, false);
        ++expected["XYZ"];
      }
    }
    for (int round = 0; round < 3; ++round)
      for (const std::string& text : hashed) {
        count_value_text(t, text, 5, false);
        ++expected[text];
      }
    std::map<std::string, long long> counted;
    for (const value_node& n : t.nodes) {
      auto [it, added] = counted.emplace(unpack_text(n.text), node_count(t, n));
      ASSERT_TRUE(added) << "cut " << cut << ": two nodes of '" << it->first << "'";
    }
    ASSERT_EQ(counted, expected) << "cut " << cut;
  }
}

// A text counted more times than a node holds moves its count aside and
// goes on counting there, valid or invalid, and the tally's total with it.
TEST(ValueTally, CountsBeyondWhatANodeHoldsAreKeptAside) {
  for (const char* text : {"12", "X1"}) {
    value_tally t;
    count_value_text(t, text, 5, false);
    count_value_text(t, "7", 5, false);
    find_value_node(t, pack_text(text), text[0] != 'X').count = node_count_limit - 1;
    for (int i = 0; i < 3; ++i) count_value_text(t, text, 5, false);
    const value_node& node = find_value_node(t, pack_text(text), text[0] != 'X');
    EXPECT_EQ(node_count(t, node), static_cast<long long>(node_count_limit) + 2) << text;
    EXPECT_EQ(node_count(t, find_value_node(t, pack_text("7"), true)), 1) << text;
    EXPECT_EQ(count_value_records(t), static_cast<long long>(node_count_limit) + 3) << text;
  }
}

// The nodes and the index of a tally of many distinct texts take at most 24
// bytes per text, wherever the count falls between two growths of the index.
TEST(ValueTally, DistinctTextsTakeAtMost24BytesEach) {
  value_tally t;
  size_t next_check = 16384, slots_before = 0;
  for (size_t n = 1; n <= 400000; ++n) {
    char text[9];
    std::snprintf(text, sizeof text, "X%07zu", n);
    count_invalid_value(t, text);
    // Every so often, and right after each growth of the index (the most).
    bool grown = t.slots.size() != slots_before;
    slots_before = t.slots.size();
    if (n == next_check || (grown && n > 16384)) {
      size_t bytes = t.nodes.chunks.size() * value_nodes::chunk_size * sizeof(value_node) +
                     t.slots.capacity() * sizeof(t.slots[0]);
      ASSERT_LE(static_cast<double>(bytes) / static_cast<double>(n), 24.0) << n << " texts";
      if (n == next_check) next_check += 7919;
    }
  }
  EXPECT_EQ(t.nodes.size(), 400000u);
}

}  // namespace
