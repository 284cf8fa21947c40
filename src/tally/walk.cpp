#include "tally/walk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "format/catalogue.h"
#include "format/layout.h"
#include "tally/date_tally.h"
#include "tally/field.h"
#include "tally/race.h"
#include "tally/simd.h"
#include "tally/store.h"

namespace {

using tk = tally_kind;
using sk = section_kind;
// The catalogue's tally entries of one kind, laid out for the per-record
// walk, which is unrolled over them: each entry's offset and tally are
// constants of the code.
struct column {
  int offset;
  int width;
  int slot;
  bool county;
  int first_code;
  int last_code;
};

template <char Kind, bool (*Keep)(const catalogue_entry&)>
constexpr size_t count_columns() {
  size_t n = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>()) n += Keep(e) ? 1 : 0;
  return n;
}

template <char Kind, bool (*Keep)(const catalogue_entry&)>
constexpr auto make_columns() {
  std::array<column, count_columns<Kind, Keep>()> columns{};
  size_t k = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>())
    if (Keep(e))
      columns[k++] = {e.field_start, e.field_width, e.tally_slot, e.section == sk::county, e.first_code, e.last_code};
  return columns;
}

constexpr bool is_code_entry(const catalogue_entry& e) { return e.kind == tk::code; }
constexpr bool is_date_entry(const catalogue_entry& e) { return e.kind == tk::date; }
constexpr bool is_value_entry(const catalogue_entry& e) { return e.kind == tk::value; }
// Each race field has a summary entry; the walk counts the field's
// combinations with its positions.
constexpr bool is_race_entry(const catalogue_entry& e) { return e.kind == tk::race_summary; }

template <char Kind>
constexpr int record_end_of() {
  int end = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>())
    if (has_code_tally(e) || has_value_tally(e)) end = std::max(end, e.field_start + e.field_width);
  return end;
}

// The one-character code columns, sixteen characters at a time, for
// finding characters that are neither blank nor a code of their column's
// range. Windows lie wholly within the record.
struct code_window {
  int offset;
  unsigned columns;  // bits of the characters that are code columns
  unsigned char low[16];  // their allowed characters besides the blank:
  unsigned char span[16];  // low to low + span; 255 allows every one
  int slots[16];     // the code tally of each such character
};

template <char Kind>
constexpr size_t count_code_windows() {
  constexpr auto columns = make_columns<Kind, is_code_entry>();
  size_t n = 0;
  int covered = -1;  // columns before this offset are in a window
  for (const column& col : columns)
    if (col.offset >= covered) {
      ++n;
      covered = std::min(col.offset, record_end_of<Kind>() - 16) + 16;
    }
  return n;
}

template <char Kind>
constexpr auto make_code_windows() {
  constexpr auto columns = make_columns<Kind, is_code_entry>();
  std::array<code_window, count_code_windows<Kind>()> windows{};
  size_t k = 0;
  int covered = -1;
  for (const column& col : columns) {
    if (col.offset >= covered) {
      code_window& w = windows[k++];
      w.offset = std::min(col.offset, record_end_of<Kind>() - 16);
      for (int i = 0; i < 16; ++i) {
        w.low[i] = 0;
        w.span[i] = 255;
      }
      covered = w.offset + 16;
    }
    code_window& w = windows[k - 1];
    int lane = col.offset - w.offset;
    w.columns |= 1u << lane;
    w.low[lane] = static_cast<unsigned char>('0' + col.first_code);
    w.span[lane] = static_cast<unsigned char>(col.last_code - col.first_code);
    w.slots[lane] = col.slot;
  }
  return windows;
}

// A six-flag race field: its offset and the code tallies of its positions.
struct race_field {
  int element;
  int offset;
  int slots[6];
};

template <char Kind>
constexpr auto make_race_fields() {
  std::array<race_field, count_columns<Kind, is_race_entry>()> fields{};
  size_t k = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>()) {
    if (!is_race_entry(e)) continue;
    race_field& f = fields[k++];
    f.element = e.number;
    f.offset = find_field(Kind, e.number).start;
    for (const catalogue_entry& p : catalogue_of<Kind>())
      if (p.kind == tk::position && p.number / 10 == e.number) f.slots[p.number % 10] = p.tally_slot;
  }
  return fields;
}

// The date columns, in windows of sixteen characters read at once. Each
// date starts at a multiple of four in its window and no two dates share
// four characters; windows lie wholly within the record.
struct date_window_layout {
  int offset;
  std::int16_t weights[8];
};
struct date_column {
  int window;  // index of its window
  unsigned lane;  // offset in the window
  int width;
  int slot;
};

template <char Kind>
constexpr size_t count_date_windows() {
  size_t n = 0;
  int start = 0, used = 0;
  for (const column& col : make_columns<Kind, is_date_entry>()) {
    int lane = col.offset - start;
    if (n == 0 || lane < used || lane % 4 != 0 || lane + col.width > 16) {
      ++n;
      start = col.offset;
      lane = 0;
    }
    used = lane + (col.width + 3) / 4 * 4;
  }
  return n;
}

struct date_walk_layout {
  std::array<date_window_layout, 8> windows;
  std::array<date_column, 16> columns;
};

template <char Kind>
constexpr date_walk_layout make_date_layout() {
  date_walk_layout layout{};
  int n = 0, start = 0, used = 0;
  size_t k = 0;
  for (const column& col : make_columns<Kind, is_date_entry>()) {
    int lane = col.offset - start;
    if (n == 0 || lane < used || lane % 4 != 0 || lane + col.width > 16) {
      start = col.offset;
      lane = 0;
      layout.windows[static_cast<size_t>(n++)].offset = start;
    }
    used = lane + (col.width + 3) / 4 * 4;
    date_window_layout& w = layout.windows[static_cast<size_t>(n - 1)];
    size_t pair = static_cast<size_t>(lane / 2);
    w.weights[pair] = date_century_weight;
    w.weights[pair + 1] = date_year_weight;
    if (col.width > 4) {
      w.weights[pair + 2] = 1;
      w.weights[pair + 3] = 256;
    }
    layout.columns[k++] = {n - 1, static_cast<unsigned>(lane), col.width, col.slot};
  }
  return layout;
}

template <char Kind>
constexpr date_walk_layout date_layout = make_date_layout<Kind>();

template <char Kind>
constexpr bool date_windows_fit() {
  if (count_date_windows<Kind>() > date_layout<Kind>.windows.size() ||
      count_columns<Kind, is_date_entry>() > date_layout<Kind>.columns.size())
    return false;
  for (size_t w = 0; w < count_date_windows<Kind>(); ++w)
    if (date_layout<Kind>.windows[w].offset + 16 > record_end_of<Kind>()) return false;
  return true;
}
static_assert(date_windows_fit<'F'>() && date_windows_fit<'A'>(), "date windows lie within the record");

template <char Kind>
constexpr auto code_windows = make_code_windows<Kind>();
static_assert(code_windows<'F'>.size() <= code_window_limit && code_windows<'A'>.size() <= code_window_limit,
              "the store holds the ranges of every code window");

// What each code column accepts by its own range, laid out as the store's
// ranges are: what they start as, and what a record is checked against for
// an invalid code when the store's have been widened.
template <char Kind>
constexpr code_window_ranges make_code_ranges() {
  code_window_ranges ranges{};
  for (size_t w = 0; w < code_windows<Kind>.size(); ++w)
    for (size_t i = 0; i < 16; ++i) {
      ranges.low[w][i] = code_windows<Kind>[w].low[i];
      ranges.span[w][i] = code_windows<Kind>[w].span[i];
    }
  return ranges;
}
template <char Kind>
constexpr code_window_ranges code_ranges_of = make_code_ranges<Kind>();
template <char Kind>
constexpr auto race_fields = make_race_fields<Kind>();

// The walk counts race field G into group G of the store's races.
template <char Kind>
constexpr bool race_groups_match() {
  constexpr race_groups races = make_race_groups(Kind);
  for (size_t g = 0; g < race_fields<Kind>.size(); ++g)
    if (races.groups[g].element_number != race_fields<Kind>[g].element) return false;
  return race_fields<Kind>.size() == race_groups_per_report;
}
static_assert(race_groups_match<'F'>() && race_groups_match<'A'>(), "race fields in the order of their groups");

template <char Kind, size_t... I>
inline void count_code_columns(tally_store& store, const char* line, std::index_sequence<I...>) {
  constexpr auto columns = make_columns<Kind, is_code_entry>();
  (++store.code_tallies[columns[I].slot].counts[static_cast<unsigned char>(line[columns[I].offset])], ...);
}

// Widens what the column accepts by c (counted, outside what it accepts)
// when c lies next to it, and then by every counted character next to it.
inline void widen_code_range(const code_tally& tally, unsigned char& low, unsigned char& span, unsigned char c) {
  unsigned lo = low, hi = low + span;
  if (c + 1u == lo)
    lo = c;
  else if (c == hi + 1)
    hi = c;
  else
    return;
  while (lo > 0 && tally.counts[lo - 1]) --lo;
  while (hi < 255 && tally.counts[hi + 1]) ++hi;
  low = static_cast<unsigned char>(lo);
  span = static_cast<unsigned char>(hi - lo);
}

// Notes the first appearance of each character of `unlisted` (bits of the
// window's characters), which count_code_columns has counted already.
template <char Kind>
[[gnu::noinline]] void note_unlisted_codes(tally_store& store, const char* line, size_t w, unsigned unlisted) {
  const auto& windows = code_windows<Kind>;
  while (unlisted) {
    int lane = std::countr_zero(unlisted);
    unlisted &= unlisted - 1;
    code_tally& tally = store.code_tallies[windows[w].slots[lane]];
    unsigned char c = static_cast<unsigned char>(line[windows[w].offset + lane]);
    if (tally.counts[c] == 1) tally.seen_order[tally.seen_distinct++] = c;
    if (store.unlisted_codes.wanted)
      note_unlisted_code(store.unlisted_codes, windows[w].offset + lane);
    else
      widen_code_range(tally, store.code_ranges.low[w][lane], store.code_ranges.span[w][lane], c);
  }
}

// The unlisted characters of code window W (bits of its code columns).
template <char Kind, simd_level L, size_t W>
inline unsigned find_unlisted_codes(const code_window_ranges& ranges, const unsigned char* text) {
  const code_window& window = code_windows<Kind>[W];
  if constexpr (L == simd_level::scalar)
    return find_bad_bytes16_scalar(text + window.offset, ranges.low[W], ranges.span[W]) & window.columns;
  else
    return find_bad_bytes16_sse2(text + window.offset, ranges.low[W], ranges.span[W]) & window.columns;
}

// The same for windows 2P and 2P + 1, at once under AVX2.
template <char Kind, simd_level L, size_t P>
inline void find_unlisted_code_pair(const code_window_ranges& ranges, const unsigned char* text, unsigned* unlisted) {
  constexpr size_t w = 2 * P;
  if constexpr (L == simd_level::avx2) {
    const auto& windows = code_windows<Kind>;
    unsigned bad = find_bad_bytes32_avx2(text + windows[w].offset, text + windows[w + 1].offset, ranges.low[w],
                                         ranges.span[w]);
    unlisted[w] = bad & windows[w].columns;
    unlisted[w + 1] = (bad >> 16) & windows[w + 1].columns;
  } else {
    unlisted[w] = find_unlisted_codes<Kind, L, w>(ranges, text);
    unlisted[w + 1] = find_unlisted_codes<Kind, L, w + 1>(ranges, text);
  }
}

// The characters of every code window that `ranges` do not take.
template <char Kind, simd_level L>
inline void find_unlisted_code_windows(const code_window_ranges& ranges, const unsigned char* text,
                                       unsigned* unlisted) {
  constexpr size_t count = code_windows<Kind>.size();
  [&]<size_t... P>(std::index_sequence<P...>) {
    (find_unlisted_code_pair<Kind, L, P>(ranges, text, unlisted), ...);
  }(std::make_index_sequence<count / 2>());
  if constexpr (count % 2 != 0)
    unlisted[count - 1] =
        find_unlisted_codes<Kind, L == simd_level::avx2 ? simd_level::sse2 : L, count - 1>(ranges, text);
}

// Notes the characters of the code columns that the store's ranges do not
// take. When Count, true when a code column holds a character that its own
// range does not take; the store's ranges, which take more once widened,
// are looked at only then, as they take no character that it takes.
template <char Kind, simd_level L, bool Count, size_t... W>
inline bool note_code_columns(tally_store& store, const char* line, std::index_sequence<W...>) {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(line);
  unsigned unlisted[sizeof...(W)];
  if constexpr (Count) {
    find_unlisted_code_windows<Kind, L>(code_ranges_of<Kind>, text, unlisted);
    if (!(unlisted[W] | ...)) return false;
  }
  find_unlisted_code_windows<Kind, L>(store.code_ranges, text, unlisted);
  if ((unlisted[W] | ...)) (..., (unlisted[W] ? note_unlisted_codes<Kind>(store, line, W, unlisted[W]) : void()));
  return Count;
}

// A race field that is not six flags of 0 or 1 nor six blanks: each position
// and the combination counted on their own. True when a flag is neither
// blank nor a code.
template <char Kind, size_t G>
[[gnu::noinline]] bool count_race_field_apart(tally_store& store, const char* line) {
  constexpr race_field field = race_fields<Kind>[G];
  bool invalid = false;
  for (int i = 0; i < 6; ++i) {
    unsigned char c = static_cast<unsigned char>(line[field.offset + i]);
    count_code_character(store.code_tallies[field.slots[i]], c);
    if (!is_listed_code(c, 0, 1)) {  // race flags are codes 0 and 1
      note_unlisted_code(store.unlisted_codes, field.offset + i);
      invalid = true;
    }
  }
  count_race_flags(store.races.groups[G].counts, line + field.offset);
  return invalid;
}

// Counts the race fields; true when a flag is neither blank nor a code.
template <char Kind, size_t... G>
inline bool count_race_fields(tally_store& store, const char* line, std::index_sequence<G...>) {
  const auto& fields = race_fields<Kind>;
  race_group* groups = store.races.groups;
  bool invalid = false;
  (..., (count_race_pattern(groups[G], line + fields[G].offset)
             ? void()
             : void(invalid |= count_race_field_apart<Kind, G>(store, line))));
  return invalid;
}

// The dates of window W, read into `window`, counted.
template <char Kind, size_t W, size_t... I>
inline void count_window_dates(tally_store& store, const char* line, const date_window& window,
                               const date_limits limits, std::index_sequence<I...>) {
  constexpr const date_walk_layout& layout = date_layout<Kind>;
  const char* p = line + layout.windows[W].offset;
  (..., [&] {
    if constexpr (layout.columns[I].window == static_cast<int>(W))
      count_window_date<layout.columns[I].width>(store.value_tallies[layout.columns[I].slot], window,
                                                 layout.columns[I].lane, limits, p + layout.columns[I].lane);
  }());
}

// The weights of date windows 2P and 2P + 1 side by side, for reading both
// at once.
template <char Kind>
constexpr auto make_date_pair_weights() {
  std::array<std::array<std::int16_t, 16>, (count_date_windows<Kind>() + 1) / 2> pairs{};
  for (size_t w = 0; w < count_date_windows<Kind>(); ++w)
    for (size_t i = 0; i < 8; ++i) pairs[w / 2][8 * (w % 2) + i] = date_layout<Kind>.windows[w].weights[i];
  return pairs;
}
template <char Kind>
[[maybe_unused]] constexpr auto date_pair_weights = make_date_pair_weights<Kind>();

// Date windows 2P and 2P + 1 (when there is one) read into `windows`, at
// once under AVX2.
template <char Kind, simd_level L, size_t P>
inline void read_date_window_pair(const char* line, date_window* windows) {
  constexpr const date_walk_layout& layout = date_layout<Kind>;
  constexpr size_t w = 2 * P;
  const char* p = line + layout.windows[w].offset;
  if constexpr (w + 1 == count_date_windows<Kind>()) {
    windows[w] = L == simd_level::scalar ? read_date_window_scalar(p, layout.windows[w].weights)
                                         : read_date_window_sse2(p, layout.windows[w].weights);
  } else {
    const char* q = line + layout.windows[w + 1].offset;
    if constexpr (L == simd_level::avx2) {
      read_date_windows_avx2(p, q, date_pair_weights<Kind>[P].data(), windows[w], windows[w + 1]);
    } else if constexpr (L == simd_level::sse2) {
      windows[w] = read_date_window_sse2(p, layout.windows[w].weights);
      windows[w + 1] = read_date_window_sse2(q, layout.windows[w + 1].weights);
    } else {
      windows[w] = read_date_window_scalar(p, layout.windows[w].weights);
      windows[w + 1] = read_date_window_scalar(q, layout.windows[w + 1].weights);
    }
  }
}

// The date windows of a record, all read before any is counted.
template <char Kind>
struct record_dates {
  date_window windows[count_date_windows<Kind>()];
  date_limits limits;
};

template <char Kind, simd_level L, size_t... P>
inline void read_date_columns(tally_store& store, const char* line, record_dates<Kind>& dates,
                              std::index_sequence<P...>) {
  (read_date_window_pair<Kind, L, P>(line, dates.windows), ...);
  dates.limits = find_date_limits(store.calendar);
}

template <char Kind, size_t... W>
inline void count_date_columns(tally_store& store, const char* line, const record_dates<Kind>& dates,
                               std::index_sequence<W...>) {
  constexpr auto columns = std::make_index_sequence<count_columns<Kind, is_date_entry>()>();
  (count_window_dates<Kind, W>(store, line, dates.windows[W], dates.limits, columns), ...);
}

template <char Kind, size_t... I>
inline void count_value_columns(tally_store& store, const char* line, std::index_sequence<I...>) {
  constexpr auto columns = make_columns<Kind, is_value_entry>();
  (count_value_field(store.value_tallies[columns[I].slot], line + columns[I].offset, columns[I].width,
                     columns[I].county),
   ...);
}

// A line too short to hold every field: each field is cut to what is there,
// and a column past its end holds nothing. True when a code column or race
// flag holds a character that is neither blank nor a code.
template <char Kind>
[[gnu::noinline]] bool walk_short_record(tally_store& store, line_text record) {
  const char* line = record.data;
  const int length = record.length;
  bool invalid_code = false;
  for (const column& col : make_columns<Kind, has_code_tally>()) {
    unsigned char c = col.offset < length ? static_cast<unsigned char>(line[col.offset]) : 0;
    count_code_character(store.code_tallies[col.slot], c);
    if (!is_listed_code(c, col.first_code, col.last_code)) {
      note_unlisted_code(store.unlisted_codes, col.offset);
      invalid_code = true;
    }
  }
  for (const column& col : make_columns<Kind, is_date_entry>())
    count_date_text(store.value_tallies[col.slot], cut_span(record, col.offset, col.width), col.width);
  for (const column& col : make_columns<Kind, is_value_entry>())
    count_value_text(store.value_tallies[col.slot], cut_span(record, col.offset, col.width), col.width, col.county);
  count_race_combinations(store.races, record);
  return invalid_code;
}

// Counts the current record into every tally of the report, and when Count
// the record itself when it holds an invalid value: an invalid code seen
// here, or an invalid text, which every tally logs. The entries are
// independent of each other, so counting them kind by kind counts the same
// as counting them in catalogue order.
template <char Kind, simd_level L, bool Count>
inline void walk_record_of(tally_store& store, line_text record) {
  const std::uint64_t texts_before = store.invalid_texts.counted;
  bool invalid_code;
  if (record.length >= record_end_of<Kind>()) {
    const char* line = record.data;
    record_dates<Kind> dates;
    read_date_columns<Kind, L>(store, line, dates, std::make_index_sequence<(count_date_windows<Kind>() + 1) / 2>());
    count_code_columns<Kind>(store, line, std::make_index_sequence<count_columns<Kind, is_code_entry>()>());
    invalid_code =
        note_code_columns<Kind, L, Count>(store, line, std::make_index_sequence<count_code_windows<Kind>()>());
    invalid_code |=
        count_race_fields<Kind>(store, line, std::make_index_sequence<count_columns<Kind, is_race_entry>()>());
    count_date_columns<Kind>(store, line, dates, std::make_index_sequence<count_date_windows<Kind>()>());
    count_value_columns<Kind>(store, line, std::make_index_sequence<count_columns<Kind, is_value_entry>()>());
  } else {
    invalid_code = walk_short_record<Kind>(store, record);
  }
  if constexpr (Count) store.invalid_records.counted += invalid_code || store.invalid_texts.counted != texts_before;
}

// The walk at each level; the AVX2 walk is compiled for AVX2 whole.
template <char Kind, bool Count>
[[gnu::noinline, gnu::flatten]] void walk_record_scalar(tally_store& store, line_text record) {
  walk_record_of<Kind, simd_level::scalar, Count>(store, record);
}
template <char Kind, bool Count>
[[gnu::noinline, gnu::flatten]] void walk_record_sse2(tally_store& store, line_text record) {
  walk_record_of<Kind, simd_level::sse2, Count>(store, record);
}
template <char Kind, bool Count>
[[gnu::noinline]] MORVEL_AVX2_FLATTEN void walk_record_avx2(tally_store& store, line_text record) {
  walk_record_of<Kind, simd_level::avx2, Count>(store, record);
}

template <char Kind, bool Count>
inline void walk_record_at_level(tally_store& store, line_text record) {
  switch (store.simd) {
    case simd_level::avx2:
      if constexpr (MORVEL_HAVE_AVX2) return walk_record_avx2<Kind, Count>(store, record);
      [[fallthrough]];
    case simd_level::sse2:
      if constexpr (MORVEL_HAVE_SSE2) return walk_record_sse2<Kind, Count>(store, record);
      [[fallthrough]];
    default:
      return walk_record_scalar<Kind, Count>(store, record);
  }
}

// A run that counts the records holding an invalid value walks apart, so
// that a plain run pays nothing for it.
template <char Kind>
inline void walk_record_of_kind(tally_store& store, line_text record) {
  if (store.invalid_records.wanted)
    walk_record_at_level<Kind, true>(store, record);
  else
    walk_record_at_level<Kind, false>(store, record);
}

template <char Kind>
void finish_record_walk_of(tally_store& store) {
  for (const column& col : make_columns<Kind, is_date_entry>()) fold_date_counts(store.value_tallies[col.slot]);
  for (const column& col : make_columns<Kind, is_value_entry>())
    fold_value_counts(store.value_tallies[col.slot], col.width);
  constexpr auto fields = make_race_fields<Kind>();
  for (size_t g = 0; g < fields.size(); ++g) {
    code_tally* positions[6];
    for (int i = 0; i < 6; ++i) positions[i] = &store.code_tallies[fields[g].slots[i]];
    fold_race_patterns(store.races.groups[g], positions);
  }
}

}  // namespace

void walk_record(tally_store& store, line_text line) {
  if (store.report_kind == 'F')
    walk_record_of_kind<'F'>(store, line);
  else
    walk_record_of_kind<'A'>(store, line);
}

void reset_code_ranges(tally_store& store) {
  store.code_ranges = store.report_kind == 'F' ? code_ranges_of<'F'> : code_ranges_of<'A'>;
}

void finish_record_walk(tally_store& store) {
  make_node_lookups(store.invalid_lookups);
  if (store.report_kind == 'F')
    finish_record_walk_of<'F'>(store);
  else
    finish_record_walk_of<'A'>(store);
}
