#include "tally/value_tally.h"

#include <algorithm>
#include <cstring>

#include "driver/layout.h"
#include "tally/field.h"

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

namespace {

inline size_t slot_of(text_key key, size_t mask) {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

void grow_slots(value_tally& tally) {
  size_t size = tally.slots.empty() ? 64 : tally.slots.size() * 2;
  std::vector<std::uint32_t> slots(size, 0);
  size_t mask = size - 1;
  for (size_t i = 0; i < tally.nodes.size(); ++i) {
    const value_node& node = tally.nodes[i];
    if (node.direct_slot >= 0) continue;
    size_t s = slot_of(node.text, mask);
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = static_cast<std::uint32_t>(i + 1);
  }
  tally.slots.swap(slots);
}

}  // namespace

value_node& find_value_node(value_tally& tally, text_key key, bool valid, long long value) {
  if (tally.slots.empty()) grow_slots(tally);
  size_t mask = tally.slots.size() - 1;
  size_t s = slot_of(key, mask);
  while (std::uint32_t index = tally.slots[s]) {
    value_node& node = tally.nodes[index - 1];
    if (node.text == key) return node;
    s = (s + 1) & mask;
  }
  tally.nodes.push_back(value_node{key, 0, value, valid, -1});
  tally.slots[s] = static_cast<std::uint32_t>(tally.nodes.size());
  if (valid) ++tally.distinct_count;
  if (tally.nodes.size() * 2 > tally.slots.size()) {
    grow_slots(tally);
  }
  return tally.nodes.back();
}

std::uint64_t invalid_texts_counted = 0;
const value_tally* invalid_log[invalid_log_size];

void count_invalid_value(value_tally& tally, std::string_view text) {
  invalid_log[invalid_texts_counted++ % invalid_log_size] = &tally;
  ++find_value_node(tally, pack_text(text), false, 0).count;
}

void tally_value_field(char report_kind, int element_number, value_tally& tally) {
  field_span span = find_field(report_kind, element_number);
  count_value_text(tally, cut_span(span.start, span.end - span.start), span.end - span.start,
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
  if (tally.direct_counts.empty()) tally.direct_counts.assign(count_digit_slots(width), 0);
  size_t slot = static_cast<size_t>(value);
  if (count_direct(tally, slot)) add_direct_node(tally, slot, pack_text(text), value);
  return true;
}
}  // namespace

void count_value_text(value_tally& tally, std::string_view text, int width, bool county) {
  if (!count_digit_text(tally, text, width)) count_other_value_text(tally, text, county);
}

void count_other_value_text(value_tally& tally, std::string_view text, bool county) {
  int field_class = classify_field(text);
  if (field_class == field_not_numeric) {  // is_invalid_value_text
    count_invalid_value(tally, text);
    return;
  }
  // A county code with blanks around its digits counts as not reported.
  if (field_class == field_blank || (field_class == field_padded_digits && county)) {
    ++tally.head;
    return;
  }
  text_key key = pack_text(text);
  ++find_value_node(tally, key, true, text_value(text)).count;
}

std::vector<std::uint32_t> order_valid_nodes(const value_tally& tally) {
  std::vector<std::uint32_t> order;
  order.reserve(static_cast<size_t>(tally.distinct_count));
  for (size_t i = 0; i < tally.nodes.size(); ++i)
    if (tally.nodes[i].valid) order.push_back(static_cast<std::uint32_t>(i));
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return tally.nodes[a].value < tally.nodes[b].value;
  });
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
  std::vector<value_node>().swap(tally.nodes);
  std::vector<std::uint32_t>().swap(tally.slots);
  std::vector<std::uint64_t>().swap(tally.direct_counts);
  std::vector<std::uint64_t>().swap(tally.fast_counts);
}
