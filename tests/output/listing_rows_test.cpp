// The invalid-value listing's rows on hand-made records: one row per
// invalid value with its record's line, element and title, the text as the
// record held it and its reason; a record with no invalid value adds none.
#include "output/invalid_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/run_support.h"
#include "tally/walk.h"

namespace {

const run_date today{2024, 6, 30};

// A foster care record of blanks (every field not reported), long enough
// for every field.
std::string make_blank_record() {
  int end = 0;
  for (const catalogue_entry& e : find_catalogue('F')) end = std::max(end, e.field_start + e.field_width);
  return std::string(static_cast<size_t>(end), ' ');
}

// The listing's rows so far, its header row first.
std::string pending_rows(const invalid_listing& listing) {
  return std::string(listing.pending.get(), listing.pending_length);
}

TEST(ListingRows, EachInvalidValueOfARecordIsOneRow) {
  scratch_dir dir;
  reference_data references;
  references.folder = dir.path;
  write_file(dir.file("elements_race"), read_file(std::string(MORVEL_SOURCE_DIR) + "/examples/elements_race"));
  invalid_listing listing;
  ASSERT_EQ(open_invalid_list(listing, dir.file("list.csv")), 1);
  auto store = std::make_unique<tally_store>();
  create_tallies(*store, 'F', today);
  ASSERT_EQ(start_invalid_list_pass(listing, 'F', *store, references), 1);

  std::string clean = make_blank_record();
  clean[41] = '1';  // element 7, an allowed code
  walk_record(*store, {clean.data(), static_cast<int>(clean.size())});
  EXPECT_FALSE(list_invalid_values(listing, *store, {clean.data(), static_cast<int>(clean.size())}, 2));

  std::string bad = make_blank_record();
  bad[41] = '9';                   // element 7: codes 1 and 2 only
  bad.replace(25, 8, "20241301");  // element 5: no month 13
  walk_record(*store, {bad.data(), static_cast<int>(bad.size())});
  EXPECT_TRUE(list_invalid_values(listing, *store, {bad.data(), static_cast<int>(bad.size())}, 3));
  // A text that needs quoting in CSV, kept as the record held it.
  std::string quoted = make_blank_record();
  quoted.replace(25, 8, "2,\"4 01 ");
  walk_record(*store, {quoted.data(), static_cast<int>(quoted.size())});
  EXPECT_TRUE(list_invalid_values(listing, *store, {quoted.data(), static_cast<int>(quoted.size())}, 17));
  finish_record_walk(*store);
  EXPECT_EQ(pending_rows(listing),
            "report,line,element,title,text,reason\n"
            "Foster Care,3,05,Date of the most recent periodic review,20241301,not a calendar date\n"
            "Foster Care,3,07,Sex of the child,9,not an allowed code\n"
            "Foster Care,17,05,Date of the most recent periodic review,\"2,\"\"4 01 \",not a date\n");
  close_invalid_list(listing);
}

}  // namespace
