#include "tally/value_tally.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "format/layout.h"
#include "tally/field.h"
#include "tally/simd.h"

text_key pack_text(std::string_view text) {
  text_key key = 0;
  size_t n = text.size() < 8 ? text.size() : 8;
  for (size_t i = 0; i < n; ++i)
    key |= static_cast<text_key>(static_cast<unsigned char>(text[i])) << (8 * i);
  return key;
}

std::string unpack_text(text_key key) {
  std::string text;
  while (key != 0) {
    text += static_cast<char>(key & 0xff);
    key >>= 8;
  }
  return text;
}

void allocate_counts(count_array& counts, size_t length) {
  counts = count_array{};
  if (length == 0) return;
  void* data = std::calloc(length, sizeof(std::uint64_t));
  while (!data) {
    // The new-handler either frees memory or ends the program.
    std::new_handler handler = std::get_new_handler();
    if (!handler) std::abort();
    handler();
    data = std::calloc(length, sizeof(std::uint64_t));
  }
  counts.data.reset(static_cast<std::uint64_t*>(data));
  counts.length = length;
}

value_node& append_value_node(value_nodes& nodes, value_node node) {
  if ((nodes.count & (value_nodes::chunk_size - 1)) == 0)
    // Left uninitialized, as make_unique_for_overwrite would leave them (which
    // not every standard library has yet): each node is written when added.
    nodes.chunks.push_back(std::unique_ptr<value_node[]>(new value_node[value_nodes::chunk_size]));
  value_node& added = nodes[nodes.count++];
  added = node;
  return added;
}

long long node_value(const value_node& node) {
  text_key key = node.text;
  // A text of digits only (most valid texts): moved to the top of a word of
  // '0's and converted a pair, a quad and an octet of digits at a time.
  if (key != 0) {
    unsigned length = (71 - static_cast<unsigned>(std::countl_zero(key))) / 8;
    std::uint64_t digits = length == 8 ? key : key << (8 * (8 - length)) | 0x3030303030303030ULL >> (8 * length);
    if (all_digits8(digits)) {
      std::uint64_t d = digits - 0x3030303030303030ULL;
      std::uint64_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFULL;
      std::uint64_t quads = (pairs * 100 + (pairs >> 16)) & 0x0000FFFF0000FFFFULL;
      return static_cast<long long>((quads * 10000 + (quads >> 32)) & 0xFFFFFFFFULL);
    }
  }
  // As text_value reads the text, a character at a time from the lowest byte.
  auto next = [&key] { return static_cast<unsigned char>(key & 0xff); };
  while (key != 0 && (next() == ' ' || (next() >= '\t' && next() <= '\r'))) key >>= 8;
  bool negative = false;
  if (key != 0 && (next() == '+' || next() == '-')) {
    negative = next() == '-';
    key >>= 8;
  }
  long long v = 0;
  for (; key != 0 && next() >= '0' && next() <= '9'; key >>= 8) v = v * 10 + (next() - '0');
  return negative ? -v : v;
}

namespace {

// The hash of a text: its slot is taken from the top slot_bits bits, its
// tag from the 32 - slot_bits bits below them.
inline std::uint64_t hash_text(text_key key) { return key * 0x9E3779B97F4A7C15ULL; }

inline size_t first_slot(std::uint64_t hash, unsigned bits) { return static_cast<size_t>(hash >> (64 - bits)); }

inline std::uint32_t slot_tag(std::uint64_t hash, unsigned bits) {
  return static_cast<std::uint32_t>((hash >> 32) & ((std::uint64_t{1} << (32 - bits)) - 1));
}

inline std::uint32_t make_slot(std::uint32_t tag, unsigned bits, size_t index) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(tag) << bits) | (index + 1));
}

// Whether the table must grow before one more node: it is kept at most
// three quarters full, so that with 12-byte nodes a distinct text takes at
// most about 23 bytes at any count.
inline bool slots_full(const value_tally& tally) { return (tally.nodes.size() + 1) * 4 > tally.slots.size() * 3; }

// Makes the table large enough (64 slots at least) that it is at most three
// quarters full with one more node, and that the index of any node of the tally,
// direct ones included, fits below the tag; puts every hashed node back.
// Direct nodes are appended without the table, so the table's size follows
// the count of all nodes, not only of the hashed ones.
void grow_slots(value_tally& tally) {
  unsigned bits = tally.slots.empty() ? 6 : tally.slot_bits + 1;
  while ((tally.nodes.size() + 1) * 4 > (size_t{1} << bits) * 3) ++bits;
  std::vector<std::uint32_t>().swap(tally.slots);
  std::vector<std::uint32_t> slots(size_t{1} << bits, 0);
  size_t mask = slots.size() - 1;
  for (size_t i = 0; i < tally.nodes.size(); ++i) {
    const value_node& node = tally.nodes[i];
    if (node.direct) continue;
    std::uint64_t hash = hash_text(node.text);
    size_t s = first_slot(hash, bits);
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = make_slot(slot_tag(hash, bits), bits, i);
  }
  tally.slots.swap(slots);
  tally.slot_bits = bits;
}

}  // namespace

value_node& find_value_node(value_tally& tally, text_key key, bool valid) {
  // The node this call may add takes index nodes.size(): the table must
  // have room for it before the probe.
  if (slots_full(tally)) grow_slots(tally);
  const unsigned bits = tally.slot_bits;
  const size_t mask = tally.slots.size() - 1;
  const std::uint32_t index_mask = static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
  std::uint64_t hash = hash_text(key);
  std::uint32_t tag = slot_tag(hash, bits);
  size_t s = first_slot(hash, bits);
  while (std::uint32_t slot = tally.slots[s]) {
    if ((slot >> bits) == tag) {
      value_node& node = tally.nodes[(slot & index_mask) - 1];
      if (node.text == key) return node;
    }
    s = (s + 1) & mask;
  }
  size_t index = tally.nodes.size();
  append_value_node(tally.nodes, value_node{key, 0, valid ? 1u : 0u, 0, 0});
  tally.slots[s] = make_slot(tag, bits, index);
  if (valid) ++tally.distinct_count;
  return tally.nodes[index];
}

void count_large_node(value_tally& tally, value_node& node) {
  if (node.large) {
    ++tally.large_counts[node.count];
    return;
  }
  tally.large_counts.push_back(std::uint64_t{node.count} + 1);
  node.count = static_cast<std::uint32_t>(tally.large_counts.size() - 1);
  node.large = 1;
}

void count_invalid_value(value_tally& tally, std::string_view text) {
  if (invalid_text_log* log = tally.invalid_log) log->tallies[log->counted++ % invalid_log_size] = &tally;
  text_key key = pack_text(text);
  if (node_lookup_queue* queue = tally.lookups) {
    queue->entries[queue->count++] = {&tally, key};
    if (queue->count == node_lookup_queue::capacity) make_node_lookups(*queue);
    return;
  }
  count_node(tally, find_value_node(tally, key, false));
}

namespace {

// The slot where a lookup of `key` starts.
inline const std::uint32_t* find_first_slot(const value_tally& tally, text_key key) {
  return tally.slots.data() + first_slot(hash_text(key), tally.slot_bits);
}

}  // namespace

void make_node_lookups(node_lookup_queue& queue) {
  // First every first slot is fetched, then the node each leads to, then
  // the lookups are made in order. A table that grows on the way makes a
  // fetch useless, never wrong.
  const size_t n = queue.count;
  for (size_t i = 0; i < n; ++i) {
    const value_tally& tally = *queue.entries[i].tally;
    if (tally.slot_bits != 0) prefetch_for_read(find_first_slot(tally, queue.entries[i].key));
  }
  for (size_t i = 0; i < n; ++i) {
    const value_tally& tally = *queue.entries[i].tally;
    const unsigned bits = tally.slot_bits;
    if (bits == 0) continue;
    std::uint64_t hash = hash_text(queue.entries[i].key);
    std::uint32_t slot = *find_first_slot(tally, queue.entries[i].key);
    if (slot != 0 && (slot >> bits) == slot_tag(hash, bits))
      prefetch_for_read(&tally.nodes[(slot & ((std::uint32_t{1} << bits) - 1)) - 1]);
  }
  for (size_t i = 0; i < n; ++i) {
    value_tally& tally = *queue.entries[i].tally;
    count_node(tally, find_value_node(tally, queue.entries[i].key, false));
  }
  queue.count = 0;
}

void tally_value_field(line_text line, char report_kind, int element_number, value_tally& tally) {
  field_span span = find_field(report_kind, element_number);
  count_value_text(tally, cut_span(line, span.start, span.end - span.start), span.end - span.start,
                   report_kind == 'F' && element_number == 3);
}

void fold_value_counts(value_tally& tally, int width) {
  size_t blank = count_digit_slots(width);
  if (tally.direct_counts.size() <= blank) return;
  tally.head += static_cast<long long>(tally.direct_counts[blank]);
  tally.direct_counts[blank] = 0;
}

namespace {
// A text of the field's full width and only digits: found by its value.
bool count_digit_text(value_tally& tally, std::string_view text, int width) {
  if (width > 5 || static_cast<int>(text.size()) != width) return false;
  long long value = 0;
  for (char c : text) {
    if (!is_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  if (tally.direct_counts.empty()) allocate_counts(tally.direct_counts, count_digit_slots(width));
  size_t slot = static_cast<size_t>(value);
  if (count_direct(tally, slot)) add_direct_node(tally, slot, pack_text(text));
  return true;
}
}  // namespace

void count_value_text(value_tally& tally, std::string_view text, int width, bool county) {
  if (!count_digit_text(tally, text, width)) count_other_value_text(tally, text, county);
}

void count_other_value_text(value_tally& tally, std::string_view text, bool county) {
  int field_class = classify_field(text);
  if (field_class == field_not_numeric) {
    count_invalid_value(tally, text);
    return;
  }
  // A county code with blanks around its digits counts as not reported.
  if (field_class == field_blank || (field_class == field_padded_digits && county)) {
    ++tally.head;
    return;
  }
  count_node(tally, find_value_node(tally, pack_text(text), true));
}

namespace {

// Sorts keys of value << 32 | index. Many keys (an amount field's values)
// are sorted by value with a stable radix sort, 9 bits of the value at a
// time, which keeps the keys of one value in index order; the values of
// valid texts are below 10^8 < 2^27.
void sort_value_keys(std::vector<std::uint64_t>& keys) {
  if (keys.size() < 256) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  std::vector<std::uint64_t> spare(keys.size());
  for (unsigned shift = 32; shift < 32 + 27; shift += 9) {
    size_t starts[513] = {};
    for (std::uint64_t key : keys) ++starts[((key >> shift) & 511) + 1];
    for (size_t d = 1; d < 513; ++d) starts[d] += starts[d - 1];
    for (std::uint64_t key : keys) spare[starts[(key >> shift) & 511]++] = key;
    keys.swap(spare);
  }
}

}  // namespace

std::vector<std::uint32_t> order_valid_nodes(const value_tally& tally, std::vector<long long>* values) {
  // Sorted by value, then by index, which is the order of first appearance.
  // A valid text has at most 8 digits, so value and index share one key.
  std::vector<std::uint64_t> keys;
  keys.reserve(static_cast<size_t>(tally.distinct_count));
  for (size_t i = 0; i < tally.nodes.size(); ++i)
    if (tally.nodes[i].valid)
      keys.push_back(static_cast<std::uint64_t>(node_value(tally.nodes[i])) << 32 | static_cast<std::uint32_t>(i));
  sort_value_keys(keys);
  std::vector<std::uint32_t> order;
  order.reserve(keys.size());
  for (std::uint64_t key : keys) order.push_back(static_cast<std::uint32_t>(key));
  if (values) {
    values->clear();
    values->reserve(keys.size());
    for (std::uint64_t key : keys) values->push_back(static_cast<long long>(key >> 32));
  }
  return order;
}

long long count_value_records(const value_tally& tally) {
  long long total = tally.head;
  for (const value_node& node : tally.nodes) total += node_count(tally, node);
  return total;
}

void clear_value_tally(value_tally& tally) {
  tally.head = 0;
  tally.distinct_count = 0;
  tally.nodes = value_nodes{};
  std::vector<std::uint32_t>().swap(tally.slots);
  tally.slot_bits = 0;
  tally.direct_counts = count_array{};
  std::vector<std::uint64_t>().swap(tally.large_counts);
  std::vector<std::uint64_t>().swap(tally.fast_counts);
}
