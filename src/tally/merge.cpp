#include "tally/merge.h"

#include <cstddef>
#include <cstdint>

#include "tally/code_tally.h"
#include "tally/race.h"
#include "tally/store.h"
#include "tally/value_tally.h"

namespace {

// A character is noted the first time the walk meets it: the later part's
// first meetings are first meetings of both only where `store` has not
// counted the character.
void merge_code_tally(code_tally& store, const code_tally& later) {
  for (int i = 0; i < later.seen_distinct; ++i) {
    unsigned char c = later.seen_order[i];
    if (store.counts[c] == 0) store.seen_order[store.seen_distinct++] = c;
  }
  for (int c = 0; c < 256; ++c) store.counts[c] += later.counts[c];
}

// Adds n records to a node that is not direct.
void add_node_records(value_tally& tally, value_node& node, std::uint64_t n) {
  if (node.large) {
    tally.large_counts[node.count] += n;
  } else if (std::uint64_t{node.count} + n <= node_count_limit) {
    node.count = static_cast<std::uint32_t>(node.count + n);
  } else {
    tally.large_counts.push_back(std::uint64_t{node.count} + n);
    node.count = static_cast<std::uint32_t>(tally.large_counts.size() - 1);
    node.large = 1;
  }
}

void merge_value_tally(value_tally& store, const value_tally& later) {
  store.head += later.head;
  for (const value_node& at : later.nodes) {
    const value_node node = at;
    if (node.direct) {
      const size_t slot = node.count;
      if (store.direct_counts[slot] == 0) {
        append_value_node(store.nodes, node);
        if (node.valid) ++store.distinct_count;
      }
      store.direct_counts[slot] += later.direct_counts[slot];
    } else {
      value_node& mine = find_value_node(store, node.text, node.valid != 0);
      add_node_records(store, mine, static_cast<std::uint64_t>(node_count(later, node)));
    }
  }
  // A value field's last direct count holds its blank fields, which have no
  // node; a date field's counts all have one, and its walk's counts wait in
  // fast_counts.
  if (later.fast_counts.empty() && !later.direct_counts.empty()) {
    const size_t blank = later.direct_counts.size() - 1;
    store.direct_counts[blank] += later.direct_counts[blank];
  }
  for (size_t i = 0; i < later.fast_counts.size() && i < store.fast_counts.size(); ++i)
    store.fast_counts[i] += later.fast_counts[i];
}

void merge_race_group(race_group& store, const race_group& later) {
  store.counts.two_or_more += later.counts.two_or_more;
  store.counts.unable_plus_race += later.counts.unable_plus_race;
  store.counts.one_race += later.counts.one_race;
  store.counts.no_race += later.counts.no_race;
  for (unsigned p = 0; p <= race_blank_pattern; ++p) store.pattern_counts[p] += later.pattern_counts[p];
}

}  // namespace

void merge_tallies(tally_store& store, tally_store& later) {
  // Invalid texts waiting for their lookups are counted first, each store's
  // in the order met.
  make_node_lookups(store.invalid_lookups);
  make_node_lookups(later.invalid_lookups);
  for (int i = 0; i < code_tally_count; ++i) merge_code_tally(store.code_tallies[i], later.code_tallies[i]);
  for (int i = 0; i < value_tally_count; ++i) merge_value_tally(store.value_tallies[i], later.value_tallies[i]);
  for (int g = 0; g < race_groups_per_report; ++g) merge_race_group(store.races.groups[g], later.races.groups[g]);
  store.invalid_texts.counted += later.invalid_texts.counted;
  store.unlisted_codes.counted += later.unlisted_codes.counted;
  store.invalid_records.counted += later.invalid_records.counted;
}
