// Counting the records of a section in parts, side by side: the rest of
// the input file cut at line ends, each part walked into a store of its
// own, the stores joined in file order into what one walk leaves.
#pragma once

#include <string>

#include "run/input.h"
#include "tally/store.h"

// The parts a section is counted in: `forced` (the MORVEL_THREADS value,
// from 1), or else one per processor, at most 8. 1 is the walk on the
// run's thread alone.
int choose_part_count(const std::string& forced, int processors);
// Whether `forced` gives the count: parts of any size are then made, even
// of a small file; else each part holds at least min_part_bytes.
bool part_count_forced(const std::string& forced);
constexpr long long min_part_bytes = 1LL << 20;
// The parts to count the rest of the input's section in, from the
// environment's MORVEL_THREADS and the processors: 1 for a file that is
// not a regular file, and for a small one unless the count is forced.
int plan_part_count(const input_file& input);

// The records a section's walk takes on its own thread before it is cut
// into parts, unless the part count is forced: a section whose texts are
// distinct record after record (more than one new text in two records
// over the second half of these) is counted on one thread, as parts that
// each keep their own texts would hold many of them twice.
constexpr long long sampled_records = 16384;
// Whether the sample's second half, of `records` records that added
// `texts` distinct texts, leaves the section to one thread.
inline bool texts_pile_up(long long records, size_t texts) { return static_cast<long long>(texts) * 2 > records; }

// Walks the records that follow the input's current line (a regular
// file), up to the next line that ends the section or the end of the file
// as it was when the walk began, in `parts` parts into stores made as
// `tallies` was (report kind, run date, counting the records that hold an
// invalid value when it does), then adds each part's to `tallies` in file
// order. Leaves the input at the line where the walk stopped, the line
// number counted on, for the caller to read on from. False when a part's
// reading failed (the input is then marked failed).
bool walk_records_in_parts(input_file& input, tally_store& tallies, run_date today, int parts);
