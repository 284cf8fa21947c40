/*
 * Takes an output_file from open to commit or discard, leaving the work on disk to the
 * output_target functions. A non-null target marks the file as open: commit and discard clear it
 * together with the stream, so a later commit returns false and a later discard does nothing. The
 * started flag makes start_output_target run once per opened file, at the open or before the first
 * text. A whole_output adds its own open flag around such a file.
 */
#include "output/output_file.h"

#include "platform/platform.h"

bool open_output_file(output_file& file, const std::string& name, in_place_emptied when) {
  file.name = name;
  file.stream = nullptr;
  file.started = false;
  file.target = open_output_target(name.c_str(), &file.stream);
  if (!file.target) return false;
  if (when == in_place_emptied::at_open) {
    start_output_target(file.target);
    file.started = true;
  }
  return true;
}

void write_output_text(output_file& file, std::string_view text) {
  if (!file.target || text.empty()) return;
  if (!file.started) {
    start_output_target(file.target);
    file.started = true;
  }
  std::fwrite(text.data(), 1, text.size(), file.stream);
}

bool write_output_straight(output_file& file, std::string_view text) {
  if (!file.target) return false;
  if (!file.started) {
    start_output_target(file.target);
    file.started = true;
  }
  // Reads as (empty or written) ? 1 : 0, so empty text counts as a success without a write.
  return text.empty() || write_output_bytes(file.target, text.data(), text.size()) ? 1 : 0;
}

namespace {

void forget_target(output_file& file) {
  file.target = nullptr;
  file.stream = nullptr;
}

}  // namespace

bool commit_output_file(output_file& file) {
  if (!file.target) return false;
  bool ok = commit_output_target(file.target);
  forget_target(file);
  return ok ? 1 : 0;
}

size_t commit_output_files(output_file* const* files, size_t count, std::vector<std::string>* replaced) {
  for (size_t i = 0; i < count; ++i) {
    if (!sync_output_target(files[i]->target)) {
      for (size_t j = 0; j < count; ++j) discard_output_file(*files[j]);
      return i;
    }
  }
  std::vector<output_target*> targets;
  std::vector<bool> in_place;
  for (size_t i = 0; i < count; ++i) {
    targets.push_back(files[i]->target);
    in_place.push_back(writes_in_place(files[i]->target));
    // The targets now belong to the rename step; a later discard, as from close_whole_output,
    // finds nothing to drop.
    forget_target(*files[i]);
  }
  size_t done = rename_output_targets(targets.data(), count);
  if (done < count)
    for (size_t i = 0; i < done; ++i)
      if (!in_place[i]) replaced->push_back(files[i]->name);
  return done;
}

void settle_output_file(output_file& file) {
  if (file.target) settle_output_target(file.target);
}

bool open_whole_output(whole_output& output, const std::string& name) {
  if (!open_output_file(output.file, name, in_place_emptied::at_first_write)) return false;
  output.open = true;
  return true;
}

bool write_whole_output(whole_output& output, std::string_view text) {
  write_output_text(output.file, text);
  // The error flag also catches an fwrite that failed earlier, even when this last flush succeeds.
  return std::fflush(output.file.stream) == 0 && !std::ferror(output.file.stream);
}

output_file* find_whole_output(whole_output& output) { return output.open ? &output.file : nullptr; }

void close_whole_output(whole_output& output) {
  if (!output.open) return;
  output.open = false;
  discard_output_file(output.file);
}

void discard_output_file(output_file& file) {
  if (!file.target) return;
  discard_output_target(file.target);
  forget_target(file);
}

void abandon_output_files(bool empty_in_place) { abandon_output_targets(empty_in_place); }
