// Joining the tallies of a section counted in parts: the store of a later
// part added to the store of everything before it.
#pragma once

#include "tally/store.h"

// Adds what `later` counted to `store`, both walked (walk_record) but not
// finished (finish_record_walk), `later` over the lines that follow those of
// `store`: every count is the sum, and the characters, texts and nodes that
// `store` had not met follow its own in the order `later` met them, so that
// `store` holds what one walk over both parts' lines leaves. `later` is left
// spent: drop it after.
void merge_tallies(tally_store& store, tally_store& later);
