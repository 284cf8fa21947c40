// The change table (--compare, --changes) and the shifts of the new summary
// of the built program on random pairs of periods, row by row against a
// model of their own: both files are counted by the counting model
// (support/counting_model.h), and every row the table must hold is worked
// out from the two counts in exact fractions, rounded to two decimals half
// away from zero and compared as text.
//
// A pair is a random file and a second period made from it: the same file,
// records dropped or added, codes changed, numbers written the other way
// ("5 " and " 5"), a section emptied or left out, counties gone and new,
// sections cut or grown to sizes whose shares fall on exact halves (1 of 32
// is 3.125%), and all of these at once; a few pairs run the other way, the
// changed file first.
//
// Other runs, in place of the suite's own files: the seed, the foster care
// records, (optionally) the adoption records, else as many, and the number
// of files, seeds counted up from the first; MORVEL_COMPARE_KEEP=DIR keeps
// both files of every pair there. Each pair draws from a seed of its own,
// so that a failing pair's message gives the command that makes it again.
// One command:
//   MORVEL_COMPARE_SEED=7 MORVEL_COMPARE_RECORDS=5000 MORVEL_COMPARE_FILES=4
//   build/tests/morvel-tests --gtest_filter='*ComparedWithAModel*'
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/counting_model.h"
#include "support/random_data_file.h"
#include "support/run_support.h"

namespace {

using json = nlohmann::json;
using csv_rows = std::vector<std::vector<std::string>>;
__extension__ typedef __int128 int128;

const std::vector<std::string> changes_header = {"report",    "element",   "title",      "row",
                                                 "value",     "label",     "count_then", "count_now",
                                                 "share_then", "share_now", "change"};

// ---------------------------------------------------------------------------
// Exact figures

// A figure in percent (or percentage points), num / den with den > 0.
struct exact_figure {
  int128 num = 0, den = 1;
};

std::string write_whole(int128 n) {
  if (n == 0) return "0";
  std::string s;
  for (; n > 0; n /= 10) s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
  return s;
}

// Two decimals, half away from zero; a figure that rounds to zero is 0.00.
std::string round_two(exact_figure f) {
  int128 scaled = f.num * 100;
  const bool negative = scaled < 0;
  const int128 magnitude = negative ? -scaled : scaled;
  int128 hundredths = magnitude / f.den;
  if (2 * (magnitude % f.den) >= f.den) ++hundredths;
  std::string cents = write_whole(hundredths % 100);
  if (cents.size() < 2) cents.insert(cents.begin(), '0');
  return (negative && hundredths != 0 ? "-" : "") + write_whole(hundredths / 100) + "." + cents;
}

// Whether the figure lies exactly halfway between two of its roundings.
bool is_exact_half(exact_figure f) {
  int128 scaled = f.num * 100;
  if (scaled < 0) scaled = -scaled;
  return 2 * (scaled % f.den) == f.den;
}

// The figure to six decimals, "..." where it goes on, for messages.
std::string write_exact(exact_figure f) {
  const bool negative = f.num < 0;
  const int128 magnitude = negative ? -f.num : f.num;
  const int128 millionths = magnitude * 1000000 / f.den;
  std::string fraction = write_whole(millionths % 1000000);
  fraction.insert(fraction.begin(), 6 - fraction.size(), '0');
  const bool more = magnitude * 1000000 % f.den != 0;
  while (!more && !fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + write_whole(millionths / 1000000) + (fraction.empty() ? "" : "." + fraction) +
         (more ? "..." : "");
}

// 100 count / total, 0 when the total is 0.
exact_figure share_of(long long count, long long total) {
  if (total == 0) return {0, 1};
  return {static_cast<int128>(count) * 100, total};
}

exact_figure subtract(exact_figure a, exact_figure b) { return {a.num * b.den - b.num * a.den, a.den * b.den}; }

// ---------------------------------------------------------------------------
// The change table the model expects

// One row of the change table: the key and the five figures, with the
// exact share or change behind each rounded one (for messages).
struct change_row {
  std::string report, element, kind, value;
  std::array<std::string, 5> cells;  // count_then, count_now, share_then, share_now, change
  std::array<std::string, 5> exact;  // the exact figure where the cell is a rounded one
  std::array<bool, 5> half{};        // the exact figure is an exact half
  std::string counts = {};           // what the figures are made of, for messages: "1 of 96, 2 of 48"
};

std::string row_key(const std::string& report, const std::string& element, const std::string& kind,
                    const std::string& value) {
  return report + " | " + element + " | " + kind + " | " + value;
}
std::string row_key(const change_row& r) { return row_key(r.report, r.element, r.kind, r.value); }

void set_figure(change_row& row, size_t cell, exact_figure f) {
  row.cells[cell] = round_two(f);
  row.exact[cell] = write_exact(f);
  row.half[cell] = is_exact_half(f);
}

// A section of one period as the change table sees it.
struct section_counts {
  bool race_summary = false;
  long long total = 0, not_reported = 0, invalid = 0;
  std::map<std::pair<std::string, std::string>, long long> rows;  // (kind, value) of value, band, summary rows
};

section_counts read_section(const model_section& s) {
  section_counts c;
  for (const model_row& r : s.rows) {
    if (r.kind == "value" || r.kind == "band" || r.kind == "summary") {
      c.rows[{r.kind, r.value}] += r.frequency;
      if (r.kind == "summary") c.race_summary = true;
    } else if (r.kind == "not reported") {
      c.not_reported = r.frequency;
    } else if (r.kind == "invalid") {
      c.invalid += r.frequency;
    } else if (r.kind == "total") {
      c.total = r.frequency;
    }
  }
  return c;
}

const model_section* find_section(const model_report* report, const std::string& label) {
  if (!report) return nullptr;
  for (const model_section& s : report->sections)
    if (s.label == label) return &s;
  return nullptr;
}

// A counted row of a section: the side that lacks it (a section or a row
// one period has not) has its count and share empty; the change counts a
// missing row as 0 where both periods have the section.
change_row make_counted_row(const std::string& report, const std::string& element, const std::string& kind,
                            const std::string& value, const section_counts* then, const long long* count_then,
                            const section_counts* now, const long long* count_now) {
  change_row row{report, element, kind, value, {}, {}, {}};
  row.counts = (count_then ? std::to_string(*count_then) + " of " + std::to_string(then->total) : "none") + ", " +
               (count_now ? std::to_string(*count_now) + " of " + std::to_string(now->total) : "none");
  if (count_then) {
    row.cells[0] = std::to_string(*count_then);
    set_figure(row, 2, share_of(*count_then, then->total));
  }
  if (count_now) {
    row.cells[1] = std::to_string(*count_now);
    set_figure(row, 3, share_of(*count_now, now->total));
  }
  if (then && now)
    set_figure(row, 4, subtract(share_of(count_now ? *count_now : 0, now->total),
                                share_of(count_then ? *count_then : 0, then->total)));
  return row;
}

// Half the sum of the absolute changes of the shares of every value (or
// band) row, not reported, and all invalid values as one row:
// 50 * sum |n_now T_then - n_then T_now| / (T_then T_now).
exact_figure find_shift(const section_counts& then, const section_counts& now) {
  std::map<std::pair<std::string, std::string>, std::pair<long long, long long>> counts;
  for (const auto& [key, n] : then.rows) counts[key].first = n;
  for (const auto& [key, n] : now.rows) counts[key].second = n;
  counts[{"not reported", ""}] = {then.not_reported, now.not_reported};
  counts[{"invalid", ""}] = {then.invalid, now.invalid};
  int128 sum = 0;
  for (const auto& [key, n] : counts) {
    int128 d = static_cast<int128>(n.second) * then.total - static_cast<int128>(n.first) * now.total;
    sum += d < 0 ? -d : d;
  }
  return {50 * sum, static_cast<int128>(then.total) * now.total};
}

// Every row of one section (in either period or both).
void add_section_rows(const std::string& report, const std::string& label, const model_section* then_section,
                      const model_section* now_section, std::vector<change_row>& out) {
  section_counts then_counts, now_counts;
  if (then_section) then_counts = read_section(*then_section);
  if (now_section) now_counts = read_section(*now_section);
  const section_counts* then = then_section ? &then_counts : nullptr;
  const section_counts* now = now_section ? &now_counts : nullptr;

  const long long valid_then = then_counts.total - then_counts.not_reported - then_counts.invalid;
  const long long valid_now = now_counts.total - now_counts.not_reported - now_counts.invalid;
  out.push_back(make_counted_row(report, label, "valid", "", then, then ? &valid_then : nullptr, now,
                                 now ? &valid_now : nullptr));
  out.push_back(make_counted_row(report, label, "not reported", "", then, then ? &then_counts.not_reported : nullptr,
                                 now, now ? &now_counts.not_reported : nullptr));
  out.push_back(make_counted_row(report, label, "invalid", "", then, then ? &then_counts.invalid : nullptr, now,
                                 now ? &now_counts.invalid : nullptr));

  std::set<std::pair<std::string, std::string>> keys;
  for (const auto& [key, n] : then_counts.rows) keys.insert(key);
  for (const auto& [key, n] : now_counts.rows) keys.insert(key);
  for (const auto& key : keys) {
    auto at_then = then_counts.rows.find(key), at_now = now_counts.rows.find(key);
    out.push_back(make_counted_row(report, label, key.first, key.second, then,
                                   at_then != then_counts.rows.end() ? &at_then->second : nullptr, now,
                                   at_now != now_counts.rows.end() ? &at_now->second : nullptr));
  }

  change_row shift{report, label, "shift", "", {}, {}, {}};
  shift.counts = "totals " + std::to_string(then_counts.total) + ", " + std::to_string(now_counts.total);
  if (then && now && !then_counts.race_summary && then_counts.total > 0 && now_counts.total > 0)
    set_figure(shift, 4, find_shift(then_counts, now_counts));
  out.push_back(shift);
}

// Every row of the change table of two periods' counts.
std::vector<change_row> expect_changes(const model_reports& then_model, const model_reports& now_model) {
  std::vector<change_row> out;
  const std::pair<const char*, model_report model_reports::*> reports[] = {
      {"Foster Care", &model_reports::foster_care}, {"Adoption", &model_reports::adoption}};
  for (const auto& [name, member] : reports) {
    const model_report* then = (then_model.*member).written ? &(then_model.*member) : nullptr;
    const model_report* now = (now_model.*member).written ? &(now_model.*member) : nullptr;
    if (!then && !now) continue;
    change_row records{name, "", "records", "", {}, {}, {}};
    if (then) records.cells[0] = std::to_string(then->records);
    if (now) records.cells[1] = std::to_string(now->records);
    if (then && now && then->records > 0)
      set_figure(records, 4, {static_cast<int128>(now->records - then->records) * 100, then->records});
    out.push_back(records);

    std::vector<std::string> labels;
    for (const model_report* r : {now, then})
      if (r)
        for (const model_section& s : r->sections)
          if (std::find(labels.begin(), labels.end(), s.label) == labels.end()) labels.push_back(s.label);
    for (const std::string& label : labels)
      add_section_rows(name, label, find_section(then, label), find_section(now, label), out);
  }
  return out;
}

// ---------------------------------------------------------------------------
// The program's table against the model's

const char* const cell_names[] = {"count_then", "count_now", "share_then", "share_now", "change"};

// The differences, one a line, the first `shown` of them in full, then how
// many differ and how many of those only at exact halves.
struct table_differences {
  std::vector<std::string> lines;
  int rows_differing = 0, rows_at_halves_only = 0, missing = 0, extra = 0, order = 0;
  bool empty() const { return lines.empty(); }
  std::string describe(size_t shown = 12) const {
    std::ostringstream out;
    out << rows_differing << " rows differ (" << rows_at_halves_only << " of them only in figures at exact halves), "
        << missing << " missing, " << extra << " extra, " << order << " out of order:\n";
    for (size_t i = 0; i < lines.size() && i < shown; ++i) out << "  " << lines[i] << "\n";
    if (lines.size() > shown) out << "  ... and " << lines.size() - shown << " more\n";
    return out.str();
  }
};

std::string show_text(const std::string& text) {
  std::string s = "'";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      const char* hex = "0123456789abcdef";
      s += std::string("\\x") + hex[u >> 4] + hex[u & 15];
    } else {
      s += c;
    }
  }
  return s + "'";
}

int order_rank(const std::string& kind) {
  if (kind == "valid") return 0;
  if (kind == "not reported") return 1;
  if (kind == "invalid") return 2;
  if (kind == "value" || kind == "band" || kind == "summary") return 3;
  if (kind == "shift") return 4;
  return -1;
}

// Within each section: valid, not reported, invalid, the value rows, shift,
// and a section's rows all together.
void check_order(const csv_rows& rows, table_differences& d) {
  std::set<std::string> sections_done;
  std::string section;
  int last_rank = -1;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    if (r.size() != 11 || r[3] == "records") continue;
    const std::string here = r[0] + " | " + r[1];
    if (here != section) {
      if (!sections_done.insert(here).second) {
        d.lines.push_back("line " + std::to_string(i + 1) + ": section " + here + " again after other sections");
        ++d.order;
      }
      section = here;
      last_rank = -1;
    }
    const int rank = order_rank(r[3]);
    if (rank < 0 || rank < last_rank || (rank == last_rank && rank != 3)) {
      d.lines.push_back("line " + std::to_string(i + 1) + ": " + row_key(r[0], r[1], r[3], r[4]) +
                        " out of order in its section");
      ++d.order;
    }
    last_rank = std::max(last_rank, rank);
  }
}

table_differences compare_tables(const std::vector<change_row>& expected, const csv_rows& rows) {
  table_differences d;
  if (rows.empty() || rows[0] != changes_header) {
    d.lines.push_back("the header row is not the change table's");
    return d;
  }
  std::map<std::string, const std::vector<std::string>*> got;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    if (r.size() != 11) {
      d.lines.push_back("line " + std::to_string(i + 1) + " has " + std::to_string(r.size()) + " fields");
      continue;
    }
    if (!got.emplace(row_key(r[0], r[1], r[3], r[4]), &r).second) {
      d.lines.push_back("twice: " + row_key(r[0], r[1], r[3], show_text(r[4])));
      ++d.extra;
    }
  }
  std::set<std::string> wanted;
  for (const change_row& e : expected) {
    const std::string key = row_key(e);
    wanted.insert(key);
    auto at = got.find(key);
    const std::string shown_key = row_key(e.report, e.element, e.kind, show_text(e.value));
    if (at == got.end()) {
      d.lines.push_back("missing: " + shown_key + " (model: " + e.cells[0] + "," + e.cells[1] + "," + e.cells[2] +
                        "," + e.cells[3] + "," + e.cells[4] + ")");
      ++d.missing;
      continue;
    }
    const std::vector<std::string>& r = *at->second;
    std::string what;
    bool halves_only = true;
    for (size_t c = 0; c < 5; ++c) {
      if (r[6 + c] == e.cells[c]) continue;
      what += std::string(what.empty() ? "" : "; ") + cell_names[c] + " program '" + r[6 + c] + "', model '" +
              e.cells[c] + "'";
      if (!e.exact[c].empty()) what += " (exactly " + e.exact[c] + (e.half[c] ? ", a half" : "") + ")";
      if (!e.half[c]) halves_only = false;
    }
    if (!what.empty()) {
      d.lines.push_back(shown_key + ": " + what + (e.counts.empty() ? "" : " [" + e.counts + "]"));
      ++d.rows_differing;
      if (halves_only) ++d.rows_at_halves_only;
    }
  }
  for (const auto& [key, r] : got)
    if (!wanted.count(key)) {
      d.lines.push_back("extra: " + row_key((*r)[0], (*r)[1], (*r)[3], show_text((*r)[4])));
      ++d.extra;
    }
  check_order(rows, d);
  return d;
}

// Each section's shift in the new summary: the model's rounded shift as a
// number, or null where the table's change is empty; and every section of
// the second period there.
std::vector<std::string> compare_summary_shifts(const std::vector<change_row>& expected, const model_reports& now,
                                                const json& summary) {
  std::map<std::string, const change_row*> shifts;
  for (const change_row& e : expected)
    if (e.kind == "shift") shifts[e.report + " | " + e.element] = &e;
  std::vector<std::string> out;
  if (!summary.contains("reports") || !summary["reports"].is_array()) return {"the summary has no reports"};
  std::set<std::string> seen;
  for (const json& report : summary["reports"]) {
    const std::string name = report.value("report", "");
    for (const json& s : report["sections"]) {
      const std::string key = name + " | " + s.value("label", "");
      seen.insert(key);
      auto at = shifts.find(key);
      if (at == shifts.end()) {
        out.push_back(key + ": a section of the summary the model does not have");
        continue;
      }
      const change_row& e = *at->second;
      if (!s.contains("shift")) {
        out.push_back(key + ": no shift member");
      } else if (e.cells[4].empty()) {
        if (!s["shift"].is_null()) out.push_back(key + ": shift " + s["shift"].dump() + ", the model null");
      } else if (!s["shift"].is_number()) {
        out.push_back(key + ": shift " + s["shift"].dump() + ", the model " + e.cells[4]);
      } else {
        const double got = s["shift"].get<double>();
        if (got != std::strtod(e.cells[4].c_str(), nullptr) || std::signbit(got))
          out.push_back(key + ": shift " + s["shift"].dump() + ", the model " + e.cells[4] + " (exactly " +
                        e.exact[4] + (e.half[4] ? ", a half" : "") + ")");
      }
    }
  }
  for (const auto& [name, report] : {std::pair<std::string, const model_report*>{"Foster Care", &now.foster_care},
                                     std::pair<std::string, const model_report*>{"Adoption", &now.adoption}})
    if (report->written)
      for (const model_section& s : report->sections)
        if (!seen.count(name + " | " + s.label)) out.push_back(name + " | " + s.label + ": not in the summary");
  return out;
}

// A run compared with its own summary: every count and share the same on
// both sides, every change 0.00 (never -0.00); empty only for a shift of a
// race summary or of a section without records, and for the records change
// of a report without records. Read from the table alone.
std::vector<std::string> check_standing_still(const csv_rows& rows, const json& summary) {
  std::vector<std::string> out;
  std::set<std::string> race_summaries;
  std::map<std::string, long long> totals;  // valid, not reported and invalid, then
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    if (r.size() != 11) continue;
    if (r[3] == "summary") race_summaries.insert(r[0] + " | " + r[1]);
    if (r[3] == "valid" || r[3] == "not reported" || r[3] == "invalid")
      totals[r[0] + " | " + r[1]] += r[6].empty() ? 0 : std::stoll(r[6]);
  }
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    if (r.size() != 11) continue;
    const std::string key = row_key(r[0], r[1], r[3], show_text(r[4]));
    const std::string section = r[0] + " | " + r[1];
    if (r[6] != r[7] || r[8] != r[9]) out.push_back(key + ": then " + r[6] + " " + r[8] + ", now " + r[7] + " " + r[9]);
    bool may_be_empty = (r[3] == "shift" && (race_summaries.count(section) || totals[section] == 0)) ||
                        (r[3] == "records" && r[6] == "0");
    if (r[10] != "0.00" && !(r[10].empty() && may_be_empty)) out.push_back(key + ": change '" + r[10] + "'");
  }
  for (const json& report : summary["reports"])
    for (const json& s : report["sections"]) {
      const std::string key = report.value("report", "") + " | " + s.value("label", "");
      const bool may_be_null = s.value("kind", "") == "race summary" || s.value("total", -1) == 0;
      if (s["shift"].is_null() && may_be_null) continue;
      if (!s["shift"].is_number() || s["shift"].get<double>() != 0 || std::signbit(s["shift"].get<double>()))
        out.push_back(key + ": the summary's shift " + s["shift"].dump());
    }
  return out;
}

// ---------------------------------------------------------------------------
// Pairs of periods

using random_bits = std::mt19937_64;

bool chance(random_bits& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
long pick(random_bits& rng, long low, long high) { return std::uniform_int_distribution<long>(low, high)(rng); }

// One period's file: its sections' records, whether each section is there,
// and their order.
struct period_file {
  std::vector<std::string> foster_care, adoption;
  bool has_foster_care = true, has_adoption = true, adoption_first = false;
  std::string line_end = "\n";
};

// The first record of each section holds state 22 and the period, so that
// both periods are of one state.
void stamp(std::vector<std::string>& records, const std::string& period) {
  if (records.empty()) return;
  std::string& r = records.front();
  if (r.size() < 8) r.resize(8, ' ');
  r.replace(0, 8, "22" + period);
}

std::string write_period(period_file f, const std::string& period) {
  stamp(f.foster_care, period);
  stamp(f.adoption, period);
  const std::string& le = f.line_end;
  auto section = [&](const char* marker, const std::vector<std::string>& records) {
    std::string text = marker + le + "dropped line" + le;
    for (const std::string& r : records) text += r + le;
    return text;
  };
  std::string text = "header line" + le;
  if (f.adoption_first && f.has_adoption) {
    text += section("$ADOPTION", f.adoption) + "#END" + le;
    if (f.has_foster_care) text += section("@FOSTER CARE", f.foster_care);
  } else {
    if (f.has_foster_care) text += section("@FOSTER CARE", f.foster_care);
    if (f.has_adoption) text += section("$ADOPTION", f.adoption);
  }
  return text + "#END" + le;
}

bool holds(const std::string& record, size_t start, size_t width) { return record.size() >= start + width; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::vector<size_t> code_columns(char kind) {
  std::vector<size_t> columns;
  for (const model_field& f : list_record_fields(kind))
    if (f.kind == model_field_kind::code) columns.push_back(static_cast<size_t>(f.start));
  return columns;
}

void drop_records(std::vector<std::string>& records, random_bits& rng, double p) {
  std::vector<std::string> kept;
  for (const std::string& r : records)
    if (!chance(rng, p)) kept.push_back(r);
  records = kept;
}

void add_copies(std::vector<std::string>& records, random_bits& rng, long count) {
  if (records.empty()) return;
  for (long n = 0; n < count; ++n) {
    const std::string copy = records[static_cast<size_t>(pick(rng, 0, static_cast<long>(records.size()) - 1))];
    records.insert(records.begin() + pick(rng, 0, static_cast<long>(records.size())), copy);
  }
}

// Cut to `size` records, or grown to it by copies of records.
void resize_section(std::vector<std::string>& records, random_bits& rng, long size) {
  while (static_cast<long>(records.size()) > size)
    records.erase(records.begin() + pick(rng, 0, static_cast<long>(records.size()) - 1));
  add_copies(records, rng, size - static_cast<long>(records.size()));
}

// A few code elements: one code turned into another in many records, and
// a few records drawn anew, valid or not.
void change_codes(std::vector<std::string>& records, char kind, random_bits& rng) {
  const std::vector<size_t> columns = code_columns(kind);
  const std::string codes = "0123456789 X.";
  for (int n = 0; n < 4; ++n) {
    const size_t column = columns[static_cast<size_t>(pick(rng, 0, static_cast<long>(columns.size()) - 1))];
    const char from = static_cast<char>('0' + pick(rng, 0, 9));
    const char to = codes[static_cast<size_t>(pick(rng, 0, static_cast<long>(codes.size()) - 1))];
    const double turned = chance(rng, 0.5) ? 1.0 : 0.5;
    for (std::string& r : records) {
      if (!holds(r, column, 1)) continue;
      if (r[column] == from && chance(rng, turned))
        r[column] = to;
      else if (chance(rng, 0.03))
        r[column] = codes[static_cast<size_t>(pick(rng, 0, static_cast<long>(codes.size()) - 1))];
    }
  }
}

// Foster care elements 19 and 24: "5 " turned into " 5" and back, and now
// and then "05" into one of them: each text is a row of its own.
void rewrite_numbers(std::vector<std::string>& records, random_bits& rng) {
  for (size_t column : {size_t{65}, size_t{99}}) {
    for (std::string& r : records) {
      if (!holds(r, column, 2)) continue;
      char& a = r[column];
      char& b = r[column + 1];
      if (is_digit(a) && b == ' ' && chance(rng, 0.6)) {
        b = a;
        a = ' ';
      } else if (a == ' ' && is_digit(b) && chance(rng, 0.6)) {
        a = b;
        b = ' ';
      } else if (a == '0' && is_digit(b) && chance(rng, 0.3)) {
        if (chance(rng, 0.5)) {
          a = b;
          b = ' ';
        } else {
          a = ' ';
        }
      }
    }
  }
}

// Foster care element 3: a few counties gone, their records in counties
// the first period did not have, and a few records in counties of their own.
void move_counties(std::vector<std::string>& records, random_bits& rng) {
  const size_t column = 8;
  auto is_county = [&](const std::string& r) {
    if (!holds(r, column, 5)) return false;
    for (size_t i = 0; i < 5; ++i)
      if (!is_digit(r[column + i])) return false;
    return true;
  };
  std::set<std::string> seen;
  for (const std::string& r : records)
    if (is_county(r)) seen.insert(r.substr(column, 5));
  auto fresh_county = [&]() {
    for (;;) {
      std::string c = std::to_string(pick(rng, 10000, 99999));
      if (seen.insert(c).second) return c;
    }
  };
  std::map<std::string, std::string> moved;
  const std::vector<std::string> counties(seen.begin(), seen.end());
  for (int n = 0; n < 3 && !counties.empty(); ++n)
    moved[counties[static_cast<size_t>(pick(rng, 0, static_cast<long>(counties.size()) - 1))]] = "";
  for (auto& [from, to] : moved) to = fresh_county();
  for (std::string& r : records) {
    if (!is_county(r)) continue;
    auto at = moved.find(r.substr(column, 5));
    if (at != moved.end())
      r.replace(column, 5, at->second);
    else if (chance(rng, 0.03))
      r.replace(column, 5, fresh_county());
  }
}

// Section sizes whose shares fall on exact halves (1 of 32 is 3.125%, 1 of
// 160 0.625%, 3 of 96 3.125%), as do many changes between two of them: 3 of
// 96 against 2 of 32 is -3.125 points.
const long half_sizes[] = {32, 96, 160, 800};

long other_half_size(random_bits& rng, long size) {
  for (;;) {
    long s = half_sizes[pick(rng, 0, 3)];
    if (s != size) return s;
  }
}

// How the second period of a pair is made from the first.
enum class change_kind {
  same_file,
  records_dropped,
  records_added,
  codes_changed,
  numbers_rewritten,
  section_emptied,
  counties_moved,
  halves,
  everything,
};

struct pair_plan {
  change_kind kind;
  const char* what;
  bool reversed = false;  // the changed file is the first period
};

const pair_plan pair_plans[] = {
    {change_kind::same_file, "the same file"},
    {change_kind::records_dropped, "records dropped"},
    {change_kind::records_added, "records added"},
    {change_kind::codes_changed, "codes changed"},
    {change_kind::numbers_rewritten, "numbers written the other way"},
    {change_kind::section_emptied, "a section emptied or left out"},
    {change_kind::counties_moved, "counties gone and new"},
    {change_kind::halves, "sections cut or grown to sizes of exact halves"},
    {change_kind::everything, "all of these at once"},
    {change_kind::section_emptied, "a section emptied or left out, then filled", true},
    {change_kind::everything, "all of these at once, the other way", true},
};

// The changed period; `what` says how, for messages.
period_file change_period(const period_file& base, change_kind kind, random_bits& rng, std::string& what) {
  period_file f = base;
  std::ostringstream out;
  switch (kind) {
    case change_kind::same_file:
      break;
    case change_kind::records_dropped: {
      const double p = chance(rng, 0.5) ? 0.1 : 0.5;
      drop_records(f.foster_care, rng, p);
      drop_records(f.adoption, rng, p);
      out << "each record dropped with chance " << p;
      break;
    }
    case change_kind::records_added:
      add_copies(f.foster_care, rng, pick(rng, 1, 1 + static_cast<long>(f.foster_care.size()) / 3));
      add_copies(f.adoption, rng, pick(rng, 1, 1 + static_cast<long>(f.adoption.size()) / 3));
      break;
    case change_kind::codes_changed:
      change_codes(f.foster_care, 'F', rng);
      change_codes(f.adoption, 'A', rng);
      break;
    case change_kind::numbers_rewritten:
      rewrite_numbers(f.foster_care, rng);
      break;
    case change_kind::section_emptied: {
      const long how = pick(rng, 0, 3);
      if (how == 0) f.adoption.clear();
      if (how == 1) f.has_adoption = false;
      if (how == 2) f.foster_care.clear();
      if (how == 3) f.has_foster_care = false;
      const char* names[] = {"adoption emptied", "adoption left out", "foster care emptied", "foster care left out"};
      out << names[how];
      break;
    }
    case change_kind::counties_moved:
      move_counties(f.foster_care, rng);
      break;
    case change_kind::halves: {
      const long fc = other_half_size(rng, static_cast<long>(f.foster_care.size()));
      const long ad = other_half_size(rng, static_cast<long>(f.adoption.size()));
      resize_section(f.foster_care, rng, fc);
      resize_section(f.adoption, rng, ad);
      if (chance(rng, 0.5)) change_codes(f.foster_care, 'F', rng);
      break;
    }
    case change_kind::everything:
      drop_records(f.foster_care, rng, 0.2);
      drop_records(f.adoption, rng, 0.2);
      add_copies(f.foster_care, rng, static_cast<long>(f.foster_care.size()) / 10);
      change_codes(f.foster_care, 'F', rng);
      change_codes(f.adoption, 'A', rng);
      rewrite_numbers(f.foster_care, rng);
      move_counties(f.foster_care, rng);
      if (chance(rng, 0.3)) f.line_end = f.line_end == "\n" ? "\r\n" : "\n";
      break;
  }
  out << (out.tellp() > 0 ? "; " : "") << f.foster_care.size() << (f.has_foster_care ? "" : " (left out)") << " + "
      << f.adoption.size() << (f.has_adoption ? "" : " (left out)") << " records";
  what = out.str();
  return f;
}

// ---------------------------------------------------------------------------
// The test

struct base_plan {
  unsigned long long seed;
  long foster_care, adoption;  // records
  bool few_pairs = false;      // only the same file, records dropped, counties moved and all at once
};

void PrintTo(const base_plan& plan, std::ostream* os) {
  *os << "seed " << plan.seed << ", " << plan.foster_care << " + " << plan.adoption << " records";
}

long read_env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// Mostly small files, among them the sizes of exact halves, and a few
// larger; fewer and smaller under the sanitizers.
std::vector<base_plan> find_plans() {
  std::vector<base_plan> plans;
  if (std::getenv("MORVEL_COMPARE_SEED")) {
    const unsigned long long seed = static_cast<unsigned long long>(read_env_number("MORVEL_COMPARE_SEED", 1));
    const long records = read_env_number("MORVEL_COMPARE_RECORDS", 1000);
    const long adoption = read_env_number("MORVEL_COMPARE_ADOPTION", records);
    for (long n = 0; n < read_env_number("MORVEL_COMPARE_FILES", 1); ++n) plans.push_back({seed + n, records, adoption});
    return plans;
  }
  if (MORVEL_SANITIZED)
    return {{1, 3, 0}, {2, 32, 96}, {3, 96, 32, true}, {4, 1100, 160, true}};
  return {{1, 3, 0},    {2, 32, 96},   {3, 96, 32},   {4, 40, 160},    {5, 160, 800},
          {6, 300, 32}, {7, 800, 160}, {8, 1100, 96}, {9, 2100, 700},  {10, 4000, 1000},
          {11, 70, 12}, {12, 20000, 4000, true}, {13, 10000, 3000, true}};
}

std::string name_plan(const ::testing::TestParamInfo<base_plan>& info) {
  return "Seed" + std::to_string(info.param.seed) + "Records" + std::to_string(info.param.foster_care) + "And" +
         std::to_string(info.param.adoption);
}

model_date find_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

class ComparedWithAModel : public ::testing::TestWithParam<base_plan> {};

TEST_P(ComparedWithAModel, ChangeTableAndShiftsEqualTheModel) {
  const base_plan plan = GetParam();
  const std::string rerun = "again: MORVEL_COMPARE_SEED=" + std::to_string(plan.seed) +
                            " MORVEL_COMPARE_RECORDS=" + std::to_string(plan.foster_care) +
                            " MORVEL_COMPARE_ADOPTION=" + std::to_string(plan.adoption);
  const model_date today = find_today();
  random_bits rng(plan.seed);
  period_file base;
  base.foster_care = make_section_records(plan.seed * 2, 'F', plan.foster_care, today);
  base.adoption = make_section_records(plan.seed * 2 + 1, 'A', plan.adoption, today);
  base.adoption_first = chance(rng, 0.25);
  base.line_end = chance(rng, 0.3) ? "\r\n" : "\n";

  scratch_dir dir;
  write_reference_files(dir.path);
  const std::string base_text = write_period(base, "202409");
  const model_reports base_model = count_data_file(base_text, today);
  write_file(dir.file("base.txt"), base_text);
  program_result r = run_program_args(dir.path, {"--summary", "base.json", "base.txt", "fc.txt", "ad.txt"});
  ASSERT_EQ(r.status, 0) << r.err;

  int pairs = 0, rows_checked = 0, one_sided = 0, halves = 0;
  for (size_t p = 0; p < sizeof pair_plans / sizeof pair_plans[0]; ++p) {
    const pair_plan& pair = pair_plans[p];
    std::seed_seq pair_seed{plan.seed, static_cast<unsigned long long>(p)};
    random_bits pair_rng(pair_seed);
    if (plan.few_pairs && pair.kind != change_kind::same_file && pair.kind != change_kind::records_dropped &&
        pair.kind != change_kind::counties_moved && (pair.kind != change_kind::everything || pair.reversed))
      continue;
    std::string what;
    const period_file changed = change_period(base, pair.kind, pair_rng, what);
    const bool same = pair.kind == change_kind::same_file;
    const std::string changed_text = write_period(changed, same ? "202409" : "202503");
    if (same) {
      ASSERT_EQ(changed_text, base_text);
    }
    const std::string n = std::to_string(p);
    SCOPED_TRACE(std::string("base seed ") + std::to_string(plan.seed) + " (" + std::to_string(plan.foster_care) +
                 " + " + std::to_string(plan.adoption) + " records), pair " + n + ": " + pair.what +
                 (pair.reversed ? " (the changed file first)" : "") + ", " + what + "; " + rerun);
    if (const char* keep = std::getenv("MORVEL_COMPARE_KEEP")) {
      const std::string stem = std::string(keep) + "/compare-" + std::to_string(plan.seed) + "-" + n;
      write_file(stem + (pair.reversed ? "-now.txt" : "-then.txt"), base_text);
      write_file(stem + (pair.reversed ? "-then.txt" : "-now.txt"), changed_text);
    }
    const model_reports changed_model = count_data_file(changed_text, today);
    write_file(dir.file("changed-" + n + ".txt"), changed_text);

    std::string then_summary = "base.json", now_input = "changed-" + n + ".txt";
    if (pair.reversed) {
      then_summary = "changed-" + n + ".json";
      now_input = "base.txt";
      r = run_program_args(dir.path, {"--summary", then_summary, "changed-" + n + ".txt", "fc.txt", "ad.txt"});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string changes = "changes-" + n + ".csv", summary = "now-" + n + ".json";
    r = run_program_args(dir.path, {"--compare", then_summary, "--changes", changes, "--summary", summary, now_input,
                                    "fc.txt", "ad.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const csv_rows rows = parse_csv(read_file(dir.file(changes)));
    const json now_summary = json::parse(read_file(dir.file(summary)));

    const std::vector<change_row> expected =
        pair.reversed ? expect_changes(changed_model, base_model) : expect_changes(base_model, changed_model);
    const table_differences d = compare_tables(expected, rows);
    EXPECT_TRUE(d.empty()) << "the change table against the model: " << d.describe();
    const std::vector<std::string> shifts =
        compare_summary_shifts(expected, pair.reversed ? base_model : changed_model, now_summary);
    EXPECT_TRUE(shifts.empty()) << "the summary's shifts against the model: " << shifts.size() << " differ, first "
                                << (shifts.empty() ? "" : shifts[0]);
    if (same) {
      const std::vector<std::string> moved = check_standing_still(rows, now_summary);
      EXPECT_TRUE(moved.empty()) << "compared with itself, " << moved.size() << " rows moved, first "
                                 << (moved.empty() ? "" : moved[0]);
    }
    ++pairs;
    rows_checked += static_cast<int>(expected.size());
    for (const change_row& e : expected) {
      one_sided += e.kind != "shift" && e.cells[0].empty() != e.cells[1].empty();
      halves += static_cast<int>(std::count(e.half.begin(), e.half.end(), true));
    }
  }
  std::printf("[ compare  ] seed %llu: %ld + %ld records, %d pairs, %d rows, %d of one period only, %d figures at "
              "exact halves\n",
              plan.seed, plan.foster_care, plan.adoption, pairs, rows_checked, one_sided, halves);
}

INSTANTIATE_TEST_SUITE_P(RandomPairs, ComparedWithAModel, ::testing::ValuesIn(find_plans()), name_plan);

// The exact figures and their rounding, on figures worked by hand.
TEST(CompareModelFigures, RoundHalfAwayFromZero) {
  EXPECT_EQ(round_two(share_of(1, 32)), "3.13");
  EXPECT_EQ(round_two(subtract(share_of(31, 32), share_of(32, 32))), "-3.13");
  EXPECT_EQ(round_two(share_of(9, 160)), "5.63");
  EXPECT_EQ(round_two(share_of(1, 3)), "33.33");
  EXPECT_EQ(round_two(share_of(2, 3)), "66.67");
  EXPECT_EQ(round_two(share_of(0, 0)), "0.00");
  EXPECT_EQ(round_two({-1, 1000}), "0.00");
  EXPECT_EQ(round_two({-5, 1000}), "-0.01");
  EXPECT_EQ(round_two({-4999, 1000000}), "0.00");
  EXPECT_EQ(round_two({100 * 5000, 1}), "500000.00");
  EXPECT_TRUE(is_exact_half(share_of(1, 32)));
  EXPECT_FALSE(is_exact_half(share_of(1, 3)));
  EXPECT_EQ(write_exact(share_of(1, 32)), "3.125");
  EXPECT_EQ(write_exact(share_of(1, 3)), "33.333333...");
  // 3 of 96 against 1 of 32: the same share.
  EXPECT_EQ(round_two(subtract(share_of(3, 96), share_of(1, 32))), "0.00");
  // 9 of 96 against 1 of 32: 9.375 - 3.125 = 6.25 exactly; 3 of 96 against
  // 2 of 32: 3.125 - 6.25 = -3.125.
  EXPECT_EQ(round_two(subtract(share_of(9, 96), share_of(1, 32))), "6.25");
  EXPECT_EQ(round_two(subtract(share_of(3, 96), share_of(2, 32))), "-3.13");
}

// The model's shift on a distribution worked by hand: 4 records of code 1
// against 2 of code 1 and 2 of code 2 is 50 points; 1 of 32 moved is 3.125.
TEST(CompareModelFigures, ShiftOfHandMadeCounts) {
  section_counts then, now;
  then.total = now.total = 4;
  then.rows[{"value", "1"}] = 4;
  then.rows[{"value", "2"}] = 0;
  now.rows[{"value", "1"}] = 2;
  now.rows[{"value", "2"}] = 2;
  EXPECT_EQ(round_two(find_shift(then, now)), "50.00");
  section_counts a, b;
  a.total = b.total = 32;
  a.rows[{"value", "1"}] = 32;
  b.rows[{"value", "1"}] = 31;
  b.invalid = 1;
  EXPECT_EQ(write_exact(find_shift(a, b)), "3.125");
  EXPECT_EQ(round_two(find_shift(a, b)), "3.13");
  // A row only one period has counts as 0 on the other side; so do
  // different totals: 2 of 4 in "5 " against 1 of 2 in " 5" moved it all.
  section_counts c, e;
  c.total = 4;
  c.rows[{"value", "5 "}] = 2;
  c.not_reported = 2;
  e.total = 2;
  e.rows[{"value", " 5"}] = 1;
  e.not_reported = 1;
  EXPECT_EQ(round_two(find_shift(c, e)), "50.00");
}

}  // namespace
