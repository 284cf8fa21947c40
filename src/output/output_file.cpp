#include "output/output_file.h"

#include "platform/platform.h"

int open_output_file(output_file& file, const std::string& name) {
  file.name = name;
  file.stream = nullptr;
  file.target = open_output_target(name.c_str(), &file.stream);
  return file.target ? 1 : 0;
}

int commit_output_file(output_file& file) {
  if (!file.target) return 0;
  bool ok = commit_output_target(file.target);
  file.target = nullptr;
  file.stream = nullptr;
  return ok ? 1 : 0;
}

void discard_output_file(output_file& file) {
  if (!file.target) return;
  discard_output_target(file.target);
  file.target = nullptr;
  file.stream = nullptr;
}

void abandon_output_files(bool empty_in_place) { abandon_output_targets(empty_in_place); }
