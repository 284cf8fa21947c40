/*
 * Returns a view of the compile-time catalogue, with any kind but 'F' meaning adoption.
 */
#include "format/catalogue.h"

std::span<const catalogue_entry> find_catalogue(char report_kind) {
  if (report_kind == 'F') return catalogue.foster_care;
  return catalogue.adoption;
}
