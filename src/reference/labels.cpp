/*
 * Turns the coded value of a report element into its label text and gives the width of the label
 * column. Both lookups first find the element's row in one constant table by report kind and
 * element number. The row then leads to a set of labels indexed by code, or, where it names no
 * set, to the county table that the caller passes in. Nothing here changes after start-up, so
 * calls need no order.
 */
#include "reference/labels.h"

#include "reference/reference_files.h"

namespace {

struct label_set {
  // A set that lists fewer than ten labels leaves the rest null, so a code from 0 to 9 can index
  // it without a further length check.
  const char* labels[10];  // by code; null where the set lists no label
};

const label_set yes_no_labels = {{"Not Applicable", "Yes", "No", "Unable to Determine"}};
// The leading null keeps "Yes" at code 1; code 0 has no label in this set.
const label_set yes_no_pending_labels = {{nullptr, "Yes", "No", "Not Yet Determined"}};
const label_set applies_labels = {{"Does Not Apply", "Applies"}};
const label_set sex_labels = {{nullptr, "Male", "Female"}};
const label_set basis_labels = {
    {"Not Applicable", "Racial/Original Background", "Age",
     "Membership in a Sibling Group to be Placed for Adoption Together",
     "Medical Conditions or Mental, Physical or Emotional Disabilities", "Other"}};
const label_set household_labels = {{"Not Applicable", "Married Couple", "Unmarried Couple",
                                     "Single Female", "Single Male", "Unable to Determine"}};
const label_set location_labels = {{nullptr, "Within State", "Another State", "Another Country"}};
const label_set placed_by_labels = {{nullptr, "Public Agency", "Private Agency", "Tribal Agency",
                                     "Independent Person", "Birth Parent"}};
const label_set age_group_labels = {{"Not Applicable", "Less Than 2 Years Old", "2 to 5 Years Old",
                                     "6 to 12 Years Old", "13 Years or Older",
                                     "Unable to Determine"}};
const label_set voluntary_court_labels = {
    {nullptr, "Voluntary", "Court Ordered", "Not Yet Determined"}};
const label_set placement_setting_labels = {
    {nullptr, "Pre-Adoptive Home", "Foster Family Home (Relative)",
     "Foster Family Home (Non-Relative)", "Group Home", "Institution",
     "Supervised Independent Living", "Runaway", "Trial Home Visit"}};
const label_set case_plan_goal_labels = {
    {nullptr, "Reunify with Parent(s) or Principal Caretaker(s)", "Live With Other Relative(s)",
     "Adoption", "Long Term Foster Care", "Emancipation", "Guardianship",
     "Case Plan Goal Not Yet Established"}};
const label_set outcome_labels = {{"Not Applicable", "Reunify with Parents or Principal Caretakers",
                                   "Living with Other Relative(s)", "Adoption", "Emancipation",
                                   "Guardianship", "Transfer to Another Agency", "Runaway",
                                   "Death of Child"}};

// One row of the element table: element numbers first..last of a report
// kind take their labels from `labels` (null: the county table) and have
// the label column width `width`.
struct label_row {
  char report_kind;
  int first;
  int last;
  const label_set* labels;
  // The width belongs to the row and not to the set because elements share sets at different
  // widths: yes_no_labels has 20 for 'F' element 9 but 4 for 'F' element 42. Labels are not cut to
  // it here.
  int width;
};

// The ranges of one report kind do not overlap, so the order of the rows does not matter. A new
// row that overlaps an earlier one would be hidden by it, as the search stops at the first match.
const label_row label_rows[] = {
    {'F', 3, 3, nullptr, 0},
    {'F', 7, 7, &sex_labels, 7},
    {'F', 9, 9, &yes_no_labels, 20},
    {'F', 16, 16, &yes_no_labels, 20},
    {'F', 53, 53, &yes_no_labels, 20},
    {'F', 55, 55, &yes_no_labels, 20},
    {'F', 42, 42, &yes_no_labels, 4},
    {'F', 10, 10, &yes_no_pending_labels, 19},
    {'F', 11, 15, &applies_labels, 15},
    {'F', 26, 40, &applies_labels, 15},
    {'F', 59, 65, &applies_labels, 15},
    {'F', 80, 85, &applies_labels, 15},
    {'F', 520, 525, &applies_labels, 15},
    {'F', 540, 545, &applies_labels, 15},
    {'F', 17, 17, &age_group_labels, 22},
    {'F', 25, 25, &voluntary_court_labels, 19},
    {'F', 41, 41, &placement_setting_labels, 34},
    {'F', 43, 43, &case_plan_goal_labels, 49},
    {'F', 44, 44, &household_labels, 20},
    {'F', 49, 49, &household_labels, 20},
    {'F', 58, 58, &outcome_labels, 49},
    {'A', 4, 4, &yes_no_labels, 4},
    {'A', 9, 9, &yes_no_labels, 4},
    {'A', 35, 35, &yes_no_labels, 4},
    {'A', 37, 37, &yes_no_labels, 4},
    {'A', 8, 8, &yes_no_labels, 20},
    {'A', 18, 18, &yes_no_labels, 20},
    {'A', 26, 26, &yes_no_labels, 20},
    {'A', 28, 28, &yes_no_labels, 20},
    {'A', 6, 6, &sex_labels, 7},
    {'A', 10, 10, &basis_labels, 65},
    {'A', 11, 15, &applies_labels, 15},
    {'A', 29, 32, &applies_labels, 15},
    {'A', 70, 75, &applies_labels, 15},
    {'A', 250, 255, &applies_labels, 15},
    {'A', 270, 275, &applies_labels, 15},
    {'A', 22, 22, &household_labels, 20},
    {'A', 33, 33, &location_labels, 16},
    {'A', 34, 34, &placed_by_labels, 19},
};

const label_row* find_label_row(char report_kind, int element_number) {
  // Every kind other than 'F' is looked up as 'A'.
  char kind = report_kind == 'F' ? 'F' : 'A';
  for (const label_row& row : label_rows)
    if (row.report_kind == kind && element_number >= row.first && element_number <= row.last)
      return &row;
  return nullptr;
}

void trim_trailing_blanks(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

}  // namespace

// An element without a row leaves the caller's text in place, less its trailing blanks; otherwise
// the text is replaced.
void find_value_label(const reference_data& references, char report_kind, int element_number, int code,
                      std::string* text) {
  const label_row* row = find_label_row(report_kind, element_number);
  if (row && row->labels) {
    const char* label = code >= 0 && code <= 9 ? row->labels->labels[code] : nullptr;
    *text = label ? label : "??????";
  } else if (row) {
    // The county table: entries past county_count hold code 0 and no name.
    text->clear();
    for (const county_entry& entry : references.county_table) {
      if (entry.county_code == code) {
        *text = entry.county_name;
        break;
      }
    }
  }
  // No label in the sets above ends in a blank, so this matters for county names and for text left
  // as the caller gave it.
  trim_trailing_blanks(*text);
}

// 0 does not prove that an element has no labels: it is returned without a row, but also for 'F'
// element 3, whose labels are county names.
int find_label_width(char report_kind, int element_number) {
  const label_row* row = find_label_row(report_kind, element_number);
  return row ? row->width : 0;
}
