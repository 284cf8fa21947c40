/*
 * Maps the outcome of one size-limited read to true, or to false with the caller's own words for
 * that failure.
 */
#include "judge/judged_file.h"

bool read_judged_file(const std::string& name, const file_refusals& refusals, std::string* text,
                      file_identity* identity, std::string* why) {
  // Without a default, an outcome lacking a case reaches the final true, so each failure must
  // return here; *why stays untouched on success.
  switch (read_small_file(name.c_str(), refusals.largest, text, identity)) {
    case small_file_read::cannot_open:
      *why = refusals.cannot_open;
      return false;
    case small_file_read::cannot_read:
      *why = refusals.cannot_read;
      return false;
    case small_file_read::too_large:
      *why = refusals.too_large;
      return false;
    case small_file_read::done:
      break;
  }
  return true;
}
