/*
 * Turns a pass's tallies into section models and reads their rows back one at a time.
 * render_report_sections walks the catalogue, finds the tally of an entry, has make_section_model
 * fill in the figures, and hands the model to the renderers. The rows are not copied into the
 * model: it points at a live_rows that refers to the tally, and row_cursor reads through that
 * pointer, or from value_rows in a kept copy. The live_rows lasts for one turn of the catalogue
 * loop, so a renderer that needs a section later must copy it with keep_figures or
 * keep_value_rows.
 */
#include "model/section_model.h"

#include <charconv>

#include "reference/labels.h"

namespace {

// Indexed by the numeric value of table_row_kind, so the order here must match the order of that
// enum.
const char* const row_names[] = {"value",   "band",  "summary", "not reported", "invalid",
                                 "reported", "total", "mean",    "median"};

// The race summaries' titles are fixed texts of the report, whatever the
// reference file says about the element.
struct race_summary_title {
  char report_kind;
  int element_number;
  const char* title;
};
const race_summary_title race_summary_titles[] = {
    {'F', 8, "Child's Race - Two or More Races"},
    {'F', 52, "Race(1st Foster Caretaker) - Two or More Races"},
    {'F', 54, "Race(2nd Foster Caretaker) - Two or More Races"},
    {'A', 7, "Child's Race - Two or More Races"},
    {'A', 25, "Adoptive Mother's Race - Two or More Races"},
    {'A', 27, "Adoptive Father's Race - Two or More Races"},
};

// The same element number can mean different things in the two reports, so both parts of the key
// must match. A null result makes make_race_summary leave the section out.
const char* find_race_summary_title(char report_kind, int element_number) {
  for (const race_summary_title& t : race_summary_titles)
    if (t.report_kind == report_kind && t.element_number == element_number) return t.title;
  return nullptr;
}

// Both ends of a band are inclusive and the bands leave no gap between whole numbers: 750 falls in
// "501-750", 751 in "751-1000", and 5001 in the last, whose negative high means no upper test. A
// value below 0 fits none and is counted in band 0.
int find_band(long long value) {
  for (int b = 0; b < amount_band_count; ++b)
    if (value >= amount_bands[b].low && (amount_bands[b].high < 0 || value <= amount_bands[b].high)) return b;
  return 0;
}

// Must be called once per distinct text, with that text's whole count, since every call adds one
// to distinct_invalid. The reason is then looked up once per text rather than once per record. It
// needs m.entry, which make_section_model sets before any figures are made.
void count_invalid_text(section_model& m, std::string_view text, long long count, const model_options& options) {
  m.invalid += count;
  ++m.distinct_invalid;
  if (options.count_reasons && m.entry)
    m.by_reason[static_cast<int>(find_invalid_reason(*m.entry, text, options.today))] += count;
}

// Counts the invalid texts of a value tally into the model; returns the
// records of its valid nodes. One pass over the nodes.
long long count_value_nodes(section_model& m, const value_tally& tally, const model_options& options) {
  long long valid = 0;
  for (const value_node& node : tally.nodes) {
    if (node.valid) {
      valid += node_count(tally, node);
      continue;
    }
    char buffer[8];
    count_invalid_text(m, key_text(node.text, buffer), node_count(tally, node), options);
  }
  return valid;
}

// Invalid records are part of reported: with 100 records, 10 not reported and 5 invalid, reported
// is 90, of which 85 are valid. What counts as invalid depends on first_code and last_code, so
// those must be set before this runs.
void make_code_figures(section_model& m, const code_tally& tally, const model_options& options) {
  m.total = count_code_records(tally);
  m.not_reported = count_code_head(tally);
  for (unsigned char c : find_invalid_codes(tally, m.first_code, m.last_code)) {
    const char text = static_cast<char>(c);
    count_invalid_text(m, std::string_view(&text, 1), static_cast<long long>(tally.counts[c]), options);
  }
  m.reported = m.total - m.not_reported;
}

// count_value_nodes adds to m.invalid as it goes, so reported and total can be worked out only
// after it. Kinds other than value that come here stop at the counts, with no mean or median.
void make_value_figures(section_model& m, live_rows& rows, const model_options& options) {
  const value_tally& tally = *rows.values;
  rows.valid_order = order_valid_nodes(tally);
  const long long valid = count_value_nodes(m, tally, options);
  m.not_reported = tally.head;
  m.reported = valid + m.invalid;
  m.total = m.not_reported + m.reported;
  if (m.kind != section_kind::value || valid == 0) return;
  // The mean is summed in single precision, as the report has always done.
  float weighted_sum = 0;
  for (std::uint32_t index : rows.valid_order) {
    const value_node& node = tally.nodes[index];
    // The product is taken in whole numbers and then narrowed. Each addition rounds to a float's
    // 24 significant bits (16777216 + 1 stays 16777216), so the result can depend on the order of
    // the nodes; another order or a wider type could change the printed mean.
    weighted_sum = weighted_sum + static_cast<float>(node_value(node) * node_count(tally, node));
  }
  m.has_mean = true;
  // The count is narrowed to single precision as well, but the division itself is done in double.
  m.mean = static_cast<double>(weighted_sum) / static_cast<double>(static_cast<float>(valid));
  m.has_median = true;
  m.middle = tally_median(tally, rows.valid_order);
}

// values[k] is the amount of the node at valid_order[k], so the two must stay in step. The band
// counts are added to, which relies on a live_rows that starts at zero.
void make_amount_figures(section_model& m, live_rows& rows, const model_options& options) {
  const value_tally& tally = *rows.values;
  std::vector<long long> values;
  rows.valid_order = order_valid_nodes(tally, &values);
  long long band_sum = 0;
  for (size_t k = 0; k < rows.valid_order.size(); ++k) {
    const long long count = node_count(tally, tally.nodes[rows.valid_order[k]]);
    rows.band_counts[find_band(values[k])] += count;
    band_sum += count;
  }
  m.not_reported = tally.head;
  // Called for its effect on m.invalid, which the total below needs; its result is dropped because
  // band_sum already holds the valid records.
  count_value_nodes(m, tally, options);
  m.total = band_sum + m.not_reported + m.invalid;
  m.reported = m.total - m.not_reported;
  if (band_sum == 0) return;
  m.has_median = true;
  m.middle = tally_median(tally, rows.valid_order);
}

void make_county_figures(section_model& m, live_rows& rows, const model_options& options) {
  const value_tally& tally = *rows.values;
  rows.valid_order = order_valid_nodes(tally);
  std::string name;
  for (std::uint32_t index : rows.valid_order) {
    const value_node& node = tally.nodes[index];
    char buffer[8];
    // Looked up under 'F' and 3 whatever the report, the same key that row_cursor::next_value
    // uses, so the records counted as unnamed match the rows shown.
    find_value_label(*rows.references, 'F', 3, static_cast<int>(text_value(key_text(node.text, buffer))), &name);
    if (name.empty()) m.unnamed_counties += node_count(tally, node);
  }
  const long long valid = count_value_nodes(m, tally, options);
  m.not_reported = tally.head;
  m.reported = valid + m.invalid;
  m.total = m.reported + m.not_reported;
}

// The section of an entry from its tally: false when its title cannot be read.
bool make_entry_section(section_model& m, live_rows& rows, const section_source& source, reference_data& references,
                        const model_options& options) {
  const catalogue_entry& e = *m.entry;
  m.first_code = e.first_code;
  m.last_code = e.last_code;
  m.label = section_label(e);
  if (!load_element_title(references, m.report_kind, e.number, &m.title)) return false;
  rows.codes = source.codes;
  rows.values = source.values;
  // The code and flag cases dereference rows.codes and the others rows.values, so this choice must
  // agree with has_code_tally, by which find_section_source fills in just one of the two.
  switch (e.section) {
    case section_kind::code:
    case section_kind::flag:
      make_code_figures(m, *rows.codes, options);
      break;
    case section_kind::county:
      make_county_figures(m, rows, options);
      break;
    case section_kind::amount_bands:
      make_amount_figures(m, rows, options);
      break;
    default:
      make_value_figures(m, rows, options);
      break;
  }
  return true;
}

// A race summary; false when it has nothing to show (no record of two or
// more races) and is not written.
bool make_race_summary(section_model& m, live_rows& rows, const race_group* group) {
  const char* title = find_race_summary_title(m.report_kind, m.element_number);
  if (!group || !title || (group->counts.two_or_more == 0 && group->counts.unable_plus_race == 0)) return false;
  const race_combination& c = group->counts;
  m.label = format_element_label(m.element_number);
  m.title = title;
  rows.race = c;
  // The four groups add up to the total, and only no_race counts as not reported: 5, 80, 10 and 2
  // records give a total of 97 and 87 reported.
  m.total = c.two_or_more + c.one_race + c.no_race + c.unable_plus_race;
  m.not_reported = c.no_race;
  m.reported = m.total - c.no_race;
  return true;
}

// Where the tally of a store's entry is.
section_source find_section_source(const catalogue_entry& e, const tally_store& tallies) {
  section_source source;
  if (e.section == section_kind::race_summary)
    source.race = find_race_group(tallies.races, e.number);
  else if (has_code_tally(e))
    source.codes = &tallies.code_tallies[e.tally_slot];
  else
    source.values = &tallies.value_tallies[e.tally_slot];
  return source;
}

}  // namespace

// A band's position is also its index in live_rows::band_counts, and next_value shows the bands in
// this order.
const amount_band amount_bands[amount_band_count] = {
    {"0", 0, 0},         {"1-100", 1, 100},       {"101-200", 101, 200},     {"201-300", 201, 300},
    {"301-400", 301, 400}, {"401-500", 401, 500}, {"501-750", 501, 750},     {"751-1000", 751, 1000},
    {"1001-2000", 1001, 2000}, {"2001-5000", 2001, 5000}, {"Over 5000", 5001, -1},
};

std::string_view table_row_name(table_row_kind kind) { return row_names[static_cast<int>(kind)]; }

bool is_value_row(table_row_kind kind) {
  return kind == table_row_kind::value || kind == table_row_kind::band || kind == table_row_kind::summary;
}

// Numbers above 66 carry a field number followed by one position digit: 80 gives "08a" and 523
// gives "52d". A position digit above 5 has no letter and shows as "?".
std::string format_element_label(int element_number) {
  static const char position_letters[] = "abcdef";
  std::string label = std::to_string(element_number <= 66 ? element_number : element_number / 10);
  if (label.size() < 2) label.insert(label.begin(), '0');
  if (element_number > 66) {
    int position = element_number % 10;
    label += position <= 5 ? position_letters[position] : '?';
  }
  return label;
}

std::string section_label(const catalogue_entry& entry) {
  if (entry.section == section_kind::county) return std::to_string(entry.number);
  return format_element_label(entry.number);
}

// Needs valid_order sorted by ascending value. half and upper are the ranks of the two middle
// records: both 3 for 5 records, 2 and 3 for 4. With no valid nodes the result is 0, so callers
// check for valid records first.
median tally_median(const value_tally& tally, const std::vector<std::uint32_t>& valid_order) {
  long long n = 0;
  for (std::uint32_t i : valid_order) n += node_count(tally, tally.nodes[i]);
  long long half = (n + 1) / 2, upper = n / 2 + 1;
  long long running = 0;
  for (size_t k = 0; k < valid_order.size(); ++k) {
    const value_node& node = tally.nodes[valid_order[k]];
    running += node_count(tally, node);
    if (running < half) continue;
    // Both middle records lie in this node, so its value is the median. Otherwise the upper one is
    // in the next node: two records of 3 and two of 6 reach rank 2 here but not 3, and the sum 9
    // gives 4 and a half.
    if (running >= upper || k + 1 == valid_order.size()) return {node_value(node), false};
    long long sum = node_value(node) + node_value(tally.nodes[valid_order[k + 1]]);
    return {sum / 2, sum % 2 != 0};
  }
  return {};
}

std::string format_median(const median& m) { return std::to_string(m.whole) + (m.half ? ".5" : ""); }

bool is_race_summary(const section_model& section) { return section.kind == section_kind::race_summary; }

// The live pointer is cleared because its target goes away after rendering. Swapping with an empty
// vector also frees the rows' memory. The entry pointer is kept, so the catalogue entry must
// outlive the copy.
section_model keep_figures(const section_model& section) {
  section_model copy = section;
  copy.live = nullptr;
  std::vector<kept_row>().swap(copy.value_rows);
  return copy;
}

section_model keep_value_rows(const section_model& section) {
  section_model copy = keep_figures(section);
  // Reads from the original, since the copy has already lost its rows. The texts become strings of
  // their own because the cursor's views last only until the next row.
  row_cursor cursor(section, row_set::values);
  for (section_row row; cursor.next(&row);)
    copy.value_rows.push_back({row.kind, std::string(row.value), std::string(row.label), row.count});
  return copy;
}

// The cursor holds a reference to the section, which must outlive it.
row_cursor::row_cursor(const section_model& section, row_set set) : section_(section), set_(set) {
  if (set == row_set::invalid) stage_ = stage::invalid;
  const live_rows* live = section.live;
  if (live && live->codes && set != row_set::values)
    invalid_codes_ = find_invalid_codes(*live->codes, section.first_code, section.last_code);
  // Rows of an element without labels of its own show the text before
  // them: the title, as the report has always done.
  label_ = section.title;
}

// Relies on the stage enum being in report order with done last. The index goes back to 0 because
// the values and invalid stages both count with it.
void row_cursor::advance_stage() {
  index_ = 0;
  if (set_ != row_set::every) {
    stage_ = stage::done;
    return;
  }
  stage_ = static_cast<stage>(static_cast<int>(stage_) + 1);
}

bool row_cursor::take_count_row(table_row_kind kind, long long count, section_row* row) {
  advance_stage();
  *row = {kind, {}, {}, count};
  return true;
}

// A stage with no row to give breaks out of the switch and the loop tries the next one. This ends
// only because such a stage has already moved stage_ on.
bool row_cursor::next(section_row* row) {
  for (;;) {
    switch (stage_) {
      case stage::values:
        if (next_value(row)) return true;
        break;
      case stage::not_reported:
        return take_count_row(table_row_kind::not_reported, section_.not_reported, row);
      case stage::invalid:
        if (next_invalid(row)) return true;
        break;
      case stage::reported:
        return take_count_row(table_row_kind::reported, section_.reported, row);
      case stage::total:
        return take_count_row(table_row_kind::total, section_.total, row);
      case stage::mean:
        // Moves on before the test, so a section without a mean goes to the next stage instead of
        // coming back here. The text is kept in value_ because the row holds just a view of it.
        advance_stage();
        if (!section_.has_mean) break;
        value_ = format_mean(section_.mean);
        *row = {table_row_kind::mean, value_, {}, 0};
        return true;
      case stage::median:
        advance_stage();
        if (!section_.has_median) break;
        value_ = format_median(section_.middle);
        *row = {table_row_kind::median, value_, {}, 0};
        return true;
      case stage::done:
        return false;
    }
  }
}

bool row_cursor::next_value(section_row* row) {
  const section_model& s = section_;
  const size_t i = index_++;
  const live_rows* live = s.live;
  if (!live) {
    if (i < s.value_rows.size()) {
      const kept_row& k = s.value_rows[i];
      *row = {k.kind, k.value, k.label, k.count};
      return true;
    }
  } else if (s.kind == section_kind::race_summary) {
    if (i == 0) {
      *row = {table_row_kind::summary, "Two or More Races", {}, live->race.two_or_more};
      return true;
    }
    if (i == 1) {
      *row = {table_row_kind::summary, "Unable to Determine plus Race", {}, live->race.unable_plus_race};
      return true;
    }
  } else if (live->codes) {
    // Every allowed code gets a row, even with a count of 0: codes 1 to 3 give three rows.
    const int code = s.first_code + static_cast<int>(i);
    if (code <= s.last_code) {
      const size_t length = static_cast<size_t>(std::to_chars(buffer_, buffer_ + sizeof buffer_, code).ptr - buffer_);
      find_value_label(*live->references, s.report_kind, s.element_number, code, &label_);
      *row = {table_row_kind::value, std::string_view(buffer_, length), label_, count_code(*live->codes, code)};
      return true;
    }
  } else if (s.kind == section_kind::amount_bands) {
    if (i < static_cast<size_t>(amount_band_count)) {
      *row = {table_row_kind::band, amount_bands[i].name, {}, live->band_counts[i]};
      return true;
    }
  } else if (i < live->valid_order.size()) {
    const value_node& node = live->values->nodes[live->valid_order[i]];
    std::string_view text = key_text(node.text, buffer_);
    std::string_view label;
    if (s.kind == section_kind::county) {
      find_value_label(*live->references, 'F', 3, static_cast<int>(text_value(text)), &label_);
      label = label_;
    } else {
      // A value is shown in four columns: a longer text is cut there.
      text = text.substr(0, 4);
    }
    *row = {table_row_kind::value, text, label, node_count(*live->values, node)};
    return true;
  }
  // Reached when the source has no row left at this index; stage_ must change here or next would
  // ask again without end.
  if (set_ == row_set::values) stage_ = stage::done;
  else advance_stage();
  return false;
}

bool row_cursor::next_invalid(section_row* row) {
  const live_rows* live = section_.live;
  if (live && live->codes) {
    if (index_ < invalid_codes_.size()) {
      const unsigned char c = invalid_codes_[index_++];
      buffer_[0] = static_cast<char>(c);
      *row = {table_row_kind::invalid, std::string_view(buffer_, 1), {}, static_cast<long long>(live->codes->counts[c])};
      return true;
    }
  } else if (live && live->values) {
    const value_tally& tally = *live->values;
    // index_ is kept between calls, so the scan resumes after the last row given and the whole
    // stage takes one pass over the nodes.
    while (index_ < tally.nodes.size()) {
      const value_node& node = tally.nodes[index_++];
      if (node.valid) continue;
      *row = {table_row_kind::invalid, key_text(node.text, buffer_), {}, node_count(tally, node)};
      return true;
    }
  }
  advance_stage();
  return false;
}

// Expects report_kind already set and otherwise fresh model and rows, because several counts are
// added to rather than assigned.
section_outcome make_section_model(const catalogue_entry& entry, const section_source& source,
                                   reference_data& references, const model_options& options, section_model* model,
                                   live_rows* rows) {
  section_model& m = *model;
  rows->references = &references;
  m.live = rows;
  m.entry = &entry;
  m.kind = entry.section;
  m.element_number = entry.number;
  if (entry.section == section_kind::race_summary)
    return make_race_summary(m, *rows, source.race) ? section_outcome::made : section_outcome::not_shown;
  return make_entry_section(m, *rows, source, references, options) ? section_outcome::made
                                                                   : section_outcome::reference_failed;
}

bool render_report_sections(report_model report, const tally_store& tallies, reference_data& references,
                            const model_options& options, const std::vector<section_renderer*>& renderers) {
  // Renderers have already been given the start of the report, with records not yet set, if a
  // title later fails to load and this returns false.
  for (section_renderer* r : renderers) r->render_report_start(report);
  bool first = true;
  for (const catalogue_entry& e : find_catalogue(report.kind)) {
    if (e.section == section_kind::none) continue;
    section_model section;
    section.report_kind = report.kind;
    live_rows rows;
    const section_outcome outcome =
        make_section_model(e, find_section_source(e, tallies), references, options, &section, &rows);
    if (outcome == section_outcome::reference_failed) return false;
    if (outcome == section_outcome::not_shown) continue;
    // Taken from the first section actually shown; one that is skipped leaves the flag set for the
    // next.
    if (first) report.records = section.total;
    first = false;
    for (section_renderer* r : renderers) r->render_section(report, section);
  }
  return true;
}

void figures_keeper::render_report_start(const report_model& report) {
  report_model& kept = reports_[report_index(report.kind)];
  // Starts the slot afresh, so a second report of the same kind replaces the first. render_section
  // appends to this slot and therefore needs this call before it.
  kept = report_model{};
  kept.written = true;
  kept.kind = report.kind;
  kept.state_code = report.state_code;
  kept.state = report.state;
  kept.report_period = report.report_period;
}

void figures_keeper::render_section(const report_model& report, const section_model& section) {
  report_model& kept = reports_[report_index(report.kind)];
  kept.records = report.records;
  kept.sections.push_back(keep_figures(section));
}
