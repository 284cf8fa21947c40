/*
 * Drives one whole report: the header first, then the report kind's catalogue entries in order,
 * each sent to the printer its section kind calls for. The tallies must be complete before the
 * call, as they are only read here. The first printer that returns 0 ends the report at once,
 * leaving the text already written in the writer for the caller to deal with.
 */
#include "report/report.h"

#include "format/catalogue.h"
#include "report/amount_bands.h"
#include "report/code_section.h"
#include "report/county_section.h"
#include "report/header.h"
#include "report/race_summary.h"
#include "report/rows.h"
#include "report/value_section.h"
#include "tally/race.h"
#include "tally/store.h"

namespace {

using sk = section_kind;

// The section of an entry whose tally is a value tally.
int print_value_tally_section(report_writer& out, char report_kind, const catalogue_entry& e,
                              const tally_store& tallies) {
  // The slot indexes value_tallies here; for code and flag sections the same field indexes
  // code_tallies, so the section kind decides which array it means.
  const value_tally& t = tallies.value_tallies[e.tally_slot];
  if (e.section == sk::value) return print_value_section(out, report_kind, e.number, t, t.distinct_count);
  if (e.section == sk::date) return print_date_section(out, report_kind, e.number, t, t.distinct_count);
  // Whatever is neither value nor date ends up here, so a new section kind routed to this function
  // needs its own branch above.
  return print_amount_bands(out, report_kind, e.number, t, t.distinct_count);
}

}  // namespace

int write_report(report_writer& out, char report_kind, const report_facts& facts, const tally_store& tallies) {
  print_report_header(out, report_kind, facts);
  for (const catalogue_entry& e : find_catalogue(report_kind)) {
    int ok = 1;
    if (e.section != sk::none) start_table_entry(out.rows, report_kind, e);
    switch (e.section) {
      case sk::county:
        ok = print_county_section(out, tallies.value_tallies[e.tally_slot]);
        break;
      case sk::code:
        ok = print_code_section(out, report_kind, e.number, tallies.code_tallies[e.tally_slot],
                                e.first_code, e.last_code);
        break;
      case sk::flag:
        ok = print_flag_section(out, report_kind, e.number, tallies.code_tallies[e.tally_slot],
                                e.first_code, e.last_code);
        break;
      case sk::value:
      case sk::amount_bands:
      case sk::date:
        ok = print_value_tally_section(out, report_kind, e, tallies);
        break;
      case sk::race_summary: {
        const race_group* group = find_race_group(tallies.races, e.number);
        // A summary is printed only if one of its two special rows has records; otherwise the
        // sinks have heard of the entry but get no section for it.
        if (group && (group->counts.two_or_more > 0 || group->counts.unable_plus_race > 0))
          print_race_summary(out, report_kind, *group);
        break;
      }
      case sk::none:
        break;
    }
    if (!ok) return 0;
  }
  return 1;
}
