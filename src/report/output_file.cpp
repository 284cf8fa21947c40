/*
 * Writes an output so that a regular file is replaced only once its new content is complete. The
 * caller opens, writes to the stream, then ends with either commit or discard. Both clear the
 * stream, so a second ending finds nothing to do.
 */
#include "report/output_file.h"

#include <cstdio>
#include <random>
#include <sys/stat.h>

// The file a stream writes to: a temporary file beside the name, renamed
// over it at commit; or the name itself for something other than a regular
// file (a device).
struct output_target {
  std::string temp_name;  // empty when written in place
};

namespace {

// "out/a.txt" gives "out/.a.txt.morvel-" and six characters. Keeping the folder lets the later
// rename stay within one directory. The serial is written in base 36, lowest digit first: 37 gives
// "bbaaaa".
std::string make_temp_name(const std::string& name, unsigned serial) {
  size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i, serial /= 36) suffix += letters[serial % 36];
  return folder + "." + last + ".morvel-" + suffix;
}

void close_target(output_file& file) {
  delete file.target;
  file.target = nullptr;
  file.stream = nullptr;
}

}  // namespace

int open_output_file(output_file& file, const std::string& name) {
  file.name = name;
  file.target = new output_target;
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    file.stream = std::fopen(name.c_str(), "w");
  } else {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && !file.stream; ++attempt) {
      file.target->temp_name = make_temp_name(name, random());
      // Mode "wx" fails if the name exists, so no existing file is overwritten; each failure draws
      // another name.
      file.stream = std::fopen(file.target->temp_name.c_str(), "wx");
    }
  }
  if (!file.stream) {
    close_target(file);
    return 0;
  }
  return 1;
}

int commit_output_file(output_file& file) {
  if (!file.stream) return 0;
  bool failed = std::ferror(file.stream) != 0;
  // Closing flushes buffered text and can itself fail, so its result counts as well as the error
  // flag.
  if (std::fclose(file.stream) != 0) failed = true;
  const std::string temp = file.target->temp_name;
  // On failure the temporary file is removed and the named file keeps its old content; a target
  // written in place has no such fallback.
  if (!temp.empty() && (failed || std::rename(temp.c_str(), file.name.c_str()) != 0)) {
    std::remove(temp.c_str());
    failed = true;
  }
  close_target(file);
  return failed ? 0 : 1;
}

void discard_output_file(output_file& file) {
  if (!file.stream) return;
  std::fclose(file.stream);
  if (!file.target->temp_name.empty()) std::remove(file.target->temp_name.c_str());
  close_target(file);
}

void abandon_output_files(bool) {}
