// Tallies of multi-digit numeric fields: counted value by value.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tally/field.h"

// A field text of up to 8 characters packed into one integer, first
// character in the lowest byte. Texts never hold a NUL, so the packing is
// unique and the empty text is 0.
using text_key = std::uint64_t;
text_key pack_text(std::string_view text);
std::string unpack_text(text_key key);
// The text of a key, written to `buffer` (8 bytes).
inline std::string_view key_text(text_key key, char* buffer) {
  size_t n = 0;
  for (; key != 0; key >>= 8) buffer[n++] = static_cast<char>(key & 0xff);
  return std::string_view(buffer, n);
}

// One distinct text of a tally, in 12 bytes (packed to four-byte
// alignment: read `text` by value, as a reference to it may be
// misaligned). Its numeric value is worked out from the text when the
// report is written.
#pragma pack(push, 4)
struct value_node {
  text_key text;
  // Records counted in this node; for a direct node, the index of its count
  // in the tally's direct counts; for a large node (one whose count outgrew
  // this field), the index of its count in the tally's large counts.
  std::uint32_t count : 29;
  std::uint32_t valid : 1;
  std::uint32_t direct : 1;
  std::uint32_t large : 1;
};
#pragma pack(pop)
static_assert(sizeof(value_node) == 12, "a value node takes 12 bytes");
// The largest count a node holds in itself.
constexpr std::uint32_t node_count_limit = (std::uint32_t{1} << 29) - 1;

// The nodes of a tally in order of first appearance, in chunks of a fixed
// size: a node never moves, and the nodes never need room for two copies.
struct value_nodes {
  static constexpr size_t chunk_bits = 10;
  static constexpr size_t chunk_size = size_t{1} << chunk_bits;
  std::vector<std::unique_ptr<value_node[]>> chunks;
  size_t count = 0;

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  value_node& operator[](size_t i) { return chunks[i >> chunk_bits][i & (chunk_size - 1)]; }
  const value_node& operator[](size_t i) const { return chunks[i >> chunk_bits][i & (chunk_size - 1)]; }

  // Walks the nodes in order (for range-for loops).
  struct iterator {
    const value_nodes* nodes;
    size_t i;
    const value_node& operator*() const { return (*nodes)[i]; }
    iterator& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const iterator& other) const { return i != other.i; }
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, count}; }
};

// Appends a node; returns it.
value_node& append_value_node(value_nodes& nodes, value_node node);

// Counts by index, all zero at first. They are taken zeroed from the C
// library, so that counts never touched cost no memory: a large array
// comes as zero pages of the system.
struct free_counts {
  void operator()(std::uint64_t* counts) const { std::free(counts); }
};
struct count_array {
  std::unique_ptr<std::uint64_t[], free_counts> data;
  size_t length = 0;

  size_t size() const { return length; }
  bool empty() const { return length == 0; }
  std::uint64_t& operator[](size_t i) { return data[i]; }
  const std::uint64_t& operator[](size_t i) const { return data[i]; }
};
// Makes `counts` hold `length` zero counts in place of what it held.
void allocate_counts(count_array& counts, size_t length);

struct value_tally;
struct date_calendar;

// Lookups of invalid texts in the indexes of a store's tallies, queued and
// made a batch at a time, in the order queued: the lookups of a batch wait
// for memory together, where one by one each would wait on its own (the
// indexes of a large file's invalid texts do not stay in cache).
struct node_lookup {
  value_tally* tally;
  text_key key;
};
struct node_lookup_queue {
  static constexpr size_t capacity = 32;
  node_lookup entries[capacity];
  size_t count = 0;
};
// Makes and counts every queued lookup; the queue is empty after.
void make_node_lookups(node_lookup_queue& queue);

// Every invalid value or date text of every tally of a store is counted
// through count_invalid_value: `counted` counts them, and the last
// invalid_log_size tallies that counted one are kept in `tallies` (entry
// n % size), so that the fields of a record that held one can be found.
constexpr std::uint64_t invalid_log_size = 32;  // more than a record has value fields
struct invalid_text_log {
  std::uint64_t counted = 0;
  const value_tally* tallies[invalid_log_size] = {};
};

// A value tally: the Not Reported count (`head`), and one node per distinct
// text in order of first appearance. `distinct_count` counts the valid
// nodes. Valid nodes are put in ascending order of value only when the
// report is written; a hash index finds a text's node in O(1).
struct value_tally {
  long long head = 0;
  int distinct_count = 0;
  value_nodes nodes;
  // Open addressing over the hashed nodes. A slot holds 0 when free, or the
  // node index + 1 in its low slot_bits bits and, above them, a tag of the
  // text's hash, so that a probe rarely has to look at a node.
  std::vector<std::uint32_t> slots;
  unsigned slot_bits = 0;  // the table holds 2^slot_bits slots
  // The counts of the large nodes (rare: a text counted more than
  // node_count_limit times).
  std::vector<std::uint64_t> large_counts;
  // Direct counts beside the hash: a value field's texts of its full width
  // and all digits, by their value; a date field's valid years, from 1900.
  // The per-record walk counts a value field of blanks in one more slot at
  // the end, folded into `head` when the section ends.
  count_array direct_counts;
  // A date field's counts from the per-record walk: valid dates by year
  // from 1900, then blank fields; folded in when the section ends.
  std::vector<std::uint64_t> fast_counts;
  // Where the tally's store logs invalid texts and queues their lookups
  // (none for a tally of its own), and the calendar its dates are checked
  // against. With a queue, the nodes of invalid texts are counted only
  // when the queue's lookups are made: make them before reading the nodes.
  invalid_text_log* invalid_log = nullptr;
  node_lookup_queue* lookups = nullptr;
  const date_calendar* calendar = nullptr;
};

// The number of records a node counts.
inline long long node_count(const value_tally& tally, const value_node& node) {
  if (node.direct) return static_cast<long long>(tally.direct_counts[static_cast<size_t>(node.count)]);
  if (node.large) return static_cast<long long>(tally.large_counts[static_cast<size_t>(node.count)]);
  return static_cast<long long>(node.count);
}

// Moves a node's count to the tally's large counts, or adds one there.
void count_large_node(value_tally& tally, value_node& node);
// Counts one more record in a node that is not direct.
inline void count_node(value_tally& tally, value_node& node) {
  if (!node.large && node.count < node_count_limit) [[likely]]
    ++node.count;
  else
    count_large_node(tally, node);
}

// The numeric value of a node's text.
long long node_value(const value_node& node);

// Counts one record under a direct slot; true for the slot's first record,
// when the caller must make its node with add_direct_node.
inline bool count_direct(value_tally& tally, size_t slot) { return tally.direct_counts[slot]++ == 0; }
inline void add_direct_node(value_tally& tally, size_t slot, text_key text) {
  append_value_node(tally.nodes, value_node{text, static_cast<std::uint32_t>(slot), 1, 1, 0});
  ++tally.distinct_count;
}

void tally_value_field(line_text line, char report_kind, int element_number, value_tally& tally);
// The same with the field already cut; `width` is the field's width and
// `county` tells the county code element, where digits with blanks around
// them count as Not Reported.
void count_value_text(value_tally& tally, std::string_view text, int width, bool county);
// The same for a text known not to be the field's full width of digits.
void count_other_value_text(value_tally& tally, std::string_view text, bool county);

// The node that holds `key`, added with count 0 when there is none (count
// its records with count_node).
value_node& find_value_node(value_tally& tally, text_key key, bool valid);

// Counts one text that is not numeric (or, for dates, not a valid date),
// noted in the tally's invalid_log at once, counted in its node through the
// tally's lookup queue when it has one. Every invalid text is counted here,
// and only here. Invalid nodes keep their order among themselves, which is
// the only order of theirs that the reports show.
void count_invalid_value(value_tally& tally, std::string_view text);

// Indices of the valid nodes in report order: ascending value, and among
// nodes of equal value the order of first appearance.
// When `values` is given, it receives each node's value in the same order.
std::vector<std::uint32_t> order_valid_nodes(const value_tally& tally, std::vector<long long>* values = nullptr);

// Number of records the tally has counted.
long long count_value_records(const value_tally& tally);

// Empties the tally; where it logs and queues invalid texts and its calendar
// stay.
void clear_value_tally(value_tally& tally);

// Direct counts of a value tally of a field `width` characters wide: one
// per value of a text of that many digits (none for fields over 5 wide).
constexpr size_t count_digit_slots(int width) {
  if (width > 5) return 0;
  size_t size = 1;
  for (int i = 0; i < width; ++i) size *= 10;
  return size;
}

// Fast path for a value field of width 2 or 5 that lies wholly in the line,
// of a tally made by create_tallies: a text of digits only is counted by its
// value, a field of blanks in the slot after the values; anything else goes
// to count_other_value_text.
inline void count_value_field(value_tally& tally, const char* p, int width, bool county) {
  unsigned value = 0;
  bool digits = false, blank = false;
  if (width == 5) {
    std::uint32_t x;
    std::memcpy(&x, p, 4);
    unsigned last = static_cast<unsigned char>(p[4]) - static_cast<unsigned>('0');
    std::uint32_t d = x - 0x30303030U;
    value = (d & 0xff) * 10000 + ((d >> 8) & 0xff) * 1000 + ((d >> 16) & 0xff) * 100 + (d >> 24) * 10 + last;
    digits = all_digits4(x) && last <= 9;
    blank = x == 0x20202020U && p[4] == ' ';
  } else if (width == 2) {
    unsigned d0 = static_cast<unsigned char>(p[0]) - static_cast<unsigned>('0');
    unsigned d1 = static_cast<unsigned char>(p[1]) - static_cast<unsigned>('0');
    value = d0 * 10 + d1;
    digits = d0 <= 9 && d1 <= 9;
    blank = p[0] == ' ' && p[1] == ' ';
  }
  if (digits || blank) {
    size_t slot = digits ? value : count_digit_slots(width);
    if (count_direct(tally, slot) && digits)
      add_direct_node(tally, slot, pack_text(std::string_view(p, static_cast<size_t>(width))));
    return;
  }
  count_other_value_text(tally, std::string_view(p, static_cast<size_t>(width)), county);
}

// Moves the blank fields counted by count_value_field into `head`; `width`
// is the field's width.
void fold_value_counts(value_tally& tally, int width);
