/*
 * Translates section kinds to and from their summary texts through one shared table, so both
 * directions agree, and looks up row kinds among the few allowed for value rows.
 */
#include "judge/summary_schema.h"

namespace {

struct kind_name {
  section_kind kind;
  const char* name;
};
const kind_name kind_names[] = {
    {section_kind::code, "code"},     {section_kind::flag, "flag"},
    {section_kind::county, "county"}, {section_kind::value, "value"},
    {section_kind::amount_bands, "amounts"}, {section_kind::date, "date"},
    {section_kind::race_summary, "race summary"},
};

// A row kind left out here is refused by find_value_row_kind, even if table_row_name has a text
// for it.
constexpr table_row_kind value_row_kinds[] = {table_row_kind::value, table_row_kind::band, table_row_kind::summary};

}  // namespace

const char* section_kind_name(section_kind kind) {
  for (const kind_name& k : kind_names)
    if (k.kind == kind) return k.name;
  return "none";
}

section_kind find_section_kind(std::string_view name) {
  for (const kind_name& k : kind_names)
    if (name == k.name) return k.kind;
  // The text "none" also ends here, as the table has no entry for it.
  return section_kind::none;
}

bool find_value_row_kind(std::string_view name, table_row_kind* kind) {
  for (table_row_kind k : value_row_kinds)
    if (name == table_row_name(k)) {
      *kind = k;
      return true;
    }
  // *kind keeps its earlier value here.
  return false;
}
