// The run summary's schema, for its writer and its reader alike: the
// format's name and version, the names of its members, and the names of
// its section kinds.
#pragma once

#include <string_view>

#include "format/catalogue.h"
#include "model/section_model.h"

// The summary's "format" member.
constexpr std::string_view summary_format_name = "morvel-freq summary";

// The summary versions this program reads: 1 up to this one; it writes
// this one.
constexpr int summary_version = 1;

// The members' names.
namespace summary_key {
constexpr char format[] = "format";
constexpr char version[] = "version";
constexpr char program[] = "program";
constexpr char name[] = "name";
constexpr char run_date[] = "run_date";
constexpr char input[] = "input";
constexpr char size[] = "size";
constexpr char sha256[] = "sha256";
constexpr char previous[] = "previous";
constexpr char reports[] = "reports";
constexpr char report[] = "report";
constexpr char file[] = "file";
constexpr char state[] = "state";
constexpr char report_period[] = "report_period";
constexpr char previous_report_period[] = "previous_report_period";
constexpr char records[] = "records";
constexpr char sections[] = "sections";
constexpr char label[] = "label";
constexpr char title[] = "title";
constexpr char kind[] = "kind";
constexpr char total[] = "total";
constexpr char not_reported[] = "not_reported";
constexpr char reported[] = "reported";
constexpr char invalid[] = "invalid";
constexpr char count[] = "count";
constexpr char distinct[] = "distinct";
constexpr char by_reason[] = "by_reason";
constexpr char rows[] = "rows";
constexpr char row[] = "row";
constexpr char value[] = "value";
constexpr char mean[] = "mean";
constexpr char median[] = "median";
constexpr char shift[] = "shift";
constexpr char rules[] = "rules";
// The rules' verdict and each rule's checks.
constexpr char verdict[] = "verdict";
constexpr char failed[] = "failed";
constexpr char warnings[] = "warnings";
constexpr char held[] = "held";
constexpr char line[] = "line";
constexpr char element[] = "element";
constexpr char measure[] = "measure";
constexpr char limit[] = "limit";
constexpr char level[] = "level";
constexpr char result[] = "result";
constexpr char checks[] = "checks";
constexpr char of[] = "of";
constexpr char measured[] = "measured";
}  // namespace summary_key

// A section's "kind": "code", "flag", "county", "value", "amounts",
// "date", "race summary"; "none" for a section of no known kind.
const char* section_kind_name(section_kind kind);
// The kind of a "kind" text: section_kind::none for a text no kind has.
section_kind find_section_kind(std::string_view name);

// The kind of a value row's "row" text ("value", "band" or "summary"):
// false for any other text.
bool find_value_row_kind(std::string_view name, table_row_kind* kind);
