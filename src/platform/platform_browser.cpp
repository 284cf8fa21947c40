// The platform layer of the WebAssembly build (emscripten), for the web page
// and for the check build that runs under Node.js. Files are emscripten's:
// in the page the data file is the user's File, read in slices through
// WORKERFS, and the reference files and the outputs live in memory (MEMFS);
// under Node.js they are the machine's own files (NODERAWFS). The run is one
// call in a worker that the page ends afterwards: there are no signals, no
// other process and no console to prepare.
#include "platform/platform.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

// --- The clock ---

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
long long days_from_civil(int year, int month, int day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// "YYYY-MM-DD HH:MM:SS" into *local; false when the text is not such a time.
bool parse_clock_text(const char* text, std::tm* local) {
  int year, month, day, hour, minute, second;
  char end;
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &end) != 6)
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
  *local = std::tm{};
  local->tm_year = year - 1900;
  local->tm_mon = month - 1;
  local->tm_mday = day;
  local->tm_hour = hour;
  local->tm_min = minute;
  local->tm_sec = second;
  local->tm_yday = static_cast<int>(days_from_civil(year, month, day) - days_from_civil(year, 1, 1));
  local->tm_wday = static_cast<int>(((days_from_civil(year, month, day) % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  local->tm_isdst = -1;
  return true;
}

}  // namespace

// A worker has a clock of its own, but the run's date is the page's: the
// page reads its local time when the user starts the run and hands it in as
// MORVEL_RUN_CLOCK ("YYYY-MM-DD HH:MM:SS"). Without it, the local time of
// `now`.
bool read_local_time(std::time_t now, std::tm* local) {
  const char* handed = std::getenv("MORVEL_RUN_CLOCK");
  if (handed && parse_clock_text(handed, local)) return true;
  return localtime_r(&now, local) != nullptr;
}

// --- Numbers ---

// This C library has no floating-point to_chars; its printf rounds exactly.
void format_seventeen_digits(double v, char (&text)[seventeen_digits_size]) {
  std::snprintf(text, seventeen_digits_size, "%.16e", v);
}

// --- Searching memory ---

#ifdef __wasm_simd128__
// This C library's memchr looks at a word at a time; the input reader
// searches every block of the data file for line ends and NUL bytes with it,
// so it is given one that compares sixteen bytes at once.
extern "C" void* memchr(const void* start, int c, std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(start);
  const unsigned char wanted = static_cast<unsigned char>(c);
  const v128_t needle = wasm_i8x16_splat(static_cast<std::int8_t>(wanted));
  for (; n >= 16; n -= 16, p += 16) {
    int found = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(p), needle));
    if (found) return const_cast<unsigned char*>(p + __builtin_ctz(static_cast<unsigned>(found)));
  }
  for (; n > 0; --n, ++p)
    if (*p == wanted) return const_cast<unsigned char*>(p);
  return nullptr;
}
#endif

// --- The console ---

// The page gives the run its streams; nothing to open or ignore.
void prepare_console_streams() {}

void end_program_now(int status) { _exit(status); }

// The page is no console window.
bool console_window_is_own() { return false; }

// --- Reading files in binary (the rest in platform_posix_files.cpp) ---

int open_binary_file(const char* name) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// --- Names (the rest in platform_posix_files.cpp) ---

std::string working_folder() {
  std::string name(4096, '\0');
  if (!getcwd(name.data(), name.size())) return ".";
  name.resize(std::strlen(name.c_str()));
  return name;
}

// A page, or a script run by Node.js, has no folder of its own to look in.
std::string program_folder() { return {}; }

bool read_symbolic_link(const std::string& name, std::string* target) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string text(4096, '\0');
  ssize_t n = readlink(name.c_str(), text.data(), text.size());
  if (n <= 0 || static_cast<size_t>(n) >= text.size()) return false;
  text.resize(static_cast<size_t>(n));
  size_t slash = name.rfind('/');
  if (text[0] != '/' && slash != std::string::npos) text = name.substr(0, slash + 1) + text;
  *target = text;
  return true;
}

// --- Output files put in place whole ---
//
// Each output is written to ".NAME.morvel-XXXXXX" beside it and renamed over
// the name once complete, so that the page, which offers the files found
// under the output names after the run, never offers a partial one. A name
// that is not a regular file (or a symbolic link to one) is written in place.

struct output_target {
  std::FILE* stream = nullptr;
  std::string path;       // the name, its symbolic links followed
  std::string temp_path;  // empty when written in place
  bool started = false;   // a file written in place has been emptied
  bool failed = false;    // emptying it failed
};

namespace {

// The name with every symbolic link of its last component followed; after
// 40 links the name is left as it is, for the open to fail as a direct one
// would.
std::string follow_links(const char* name) {
  std::string path = name;
  for (int links = 0; links < 40; ++links) {
    std::string target;
    if (!read_symbolic_link(path, &target)) return path;
    path = target;
  }
  return name;
}

// Makes and opens the temporary file; the six characters come from the
// target's address and the try, so that targets open at once differ.
bool create_temp_file(output_target* t, const std::string& folder_prefix, const std::string& last) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t x = reinterpret_cast<std::uintptr_t>(t);
  for (int tries = 0; tries < 100; ++tries) {
    std::string temp = folder_prefix + "." + last.substr(0, 200) + ".morvel-";
    for (int i = 0; i < 6; ++i) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      temp += letters[(x >> 33) % (sizeof letters - 1)];
    }
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      t->stream = fdopen(fd, "w");
      if (t->stream) {
        t->temp_path = temp;
        return true;
      }
      close(fd);
      unlink(temp.c_str());
      return false;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Opens the name itself as fopen(name, "w") opens it, but not emptied yet.
bool open_in_place(output_target* t, const char* name) {
  int fd = open(name, O_WRONLY | O_CREAT, 0666);
  t->stream = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!t->stream && fd >= 0) {
    int error = errno;
    close(fd);
    errno = error;
  }
  return t->stream != nullptr;
}

// Flushes, syncs and closes the target's stream.
bool sync_target(output_target* t) {
  start_output_target(t);  // a file written in place that was given no text is emptied now
  bool ok = !t->failed && std::fflush(t->stream) == 0 && !std::ferror(t->stream);
  if (ok && !t->temp_path.empty()) ok = fsync(fileno(t->stream)) == 0;
  if (std::fclose(t->stream) != 0) ok = false;
  t->stream = nullptr;
  return ok;
}

// Renames targets[0..count) in order, up to the first that failed before;
// the one whose rename fails and every later one have their temporary files
// removed. Frees every target; returns how many were put in place.
size_t rename_targets(output_target* const* targets, size_t count, size_t first_failed) {
  size_t done = 0;
  for (; done < count && done < first_failed; ++done) {
    output_target* t = targets[done];
    if (!t->temp_path.empty() && rename(t->temp_path.c_str(), t->path.c_str()) != 0) break;
  }
  for (size_t i = 0; i < count; ++i) {
    if (i >= done && !targets[i]->temp_path.empty()) unlink(targets[i]->temp_path.c_str());
    delete targets[i];
  }
  return done;
}

}  // namespace

output_target* open_output_target(const char* name, std::FILE** stream) {
  output_target* t = new output_target;
  t->path = follow_links(name);
  size_t slash = t->path.rfind('/');
  std::string folder_prefix = slash == std::string::npos ? "" : t->path.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? t->path : t->path.substr(slash + 1);

  bool replace = !last.empty() && last != "." && last != "..";
  struct stat existing;
  if (replace && lstat(t->path.c_str(), &existing) == 0) {
    // An existing file is probed as a direct open would find it, without
    // emptying it; anything but a regular file is written in place.
    int probe = open(t->path.c_str(), O_WRONLY);
    if (probe < 0) {
      int error = errno;
      delete t;
      errno = error;
      return nullptr;
    }
    close(probe);
    replace = S_ISREG(existing.st_mode);
  } else if (replace && errno != ENOENT) {
    replace = false;
  }
  if (!(replace && create_temp_file(t, folder_prefix, last)) && !open_in_place(t, name)) {
    int error = errno;
    delete t;
    errno = error;
    return nullptr;
  }
  *stream = t->stream;
  return t;
}

void start_output_target(output_target* t) {
  if (!t->temp_path.empty() || t->started) return;
  struct stat st;
  if (fstat(fileno(t->stream), &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fileno(t->stream), 0) != 0)
    t->failed = true;
  t->started = true;
}

bool writes_in_place(const output_target* t) { return t->temp_path.empty(); }

// The bytes go through the stream: its flush at the end writes them.
bool write_output_bytes(output_target* t, const void* data, std::size_t size) {
  return std::fwrite(data, 1, size, t->stream) == size;
}

bool commit_output_target(output_target* t) {
  bool ok = sync_target(t);
  return rename_targets(&t, 1, ok ? 1 : 0) == 1;
}

bool sync_output_target(output_target* t) { return sync_target(t); }

// The page has one thread: the commit's own sync does it all.
void settle_output_target(output_target*) {}

std::size_t rename_output_targets(output_target* const* targets, std::size_t count) {
  return rename_targets(targets, count, count);
}

void discard_output_target(output_target* t) {
  if (t->stream) std::fclose(t->stream);
  if (!t->temp_path.empty()) unlink(t->temp_path.c_str());
  delete t;
}

// Nothing is kept of the open targets: a run that ends at once (out of
// memory) ends its worker, whose file system goes with it, and the page
// offers no file but under an output's name.
void abandon_output_targets(bool) {}

// A run in the page is stopped by ending its worker: there is no request to
// catch.
void install_stop_handlers(const char*) {}
void defer_stop_requests() {}
bool end_stop_deferral() { return false; }

// --- SHA-256 ---
//
// Node.js's crypto module in the Node.js program. In the page, hash-wasm's
// SHA-256 (from npm, inlined into the page's worker): its hashers are made
// asynchronously, so the worker makes them before the run starts and hands
// them in as Module.morvelSha256Hashers; a digest takes a free one, which
// goes back to the others when the digest ends. Bytes are handed over as the
// program reads them, a block at a time.

namespace {

// Digests under way live on the JavaScript side, by number (0 for none): in
// Module.morvelDigests, each { update(bytes), finish() -> bytes, drop() }.
EM_JS(int, start_js_sha256, (), {
  var digest = null;
  if (typeof process !== 'undefined' && typeof require !== 'undefined') {
    try {
      var hash = require('crypto').createHash('sha256');
      digest = { update: function (b) { hash.update(b); }, finish: function () { return hash.digest(); },
                 drop: function () {} };
    } catch (e) {
      return 0;
    }
  } else {
    var free = Module.morvelSha256Hashers || [];
    if (free.length === 0) return 0;
    var hasher = free.pop();
    hasher.init();
    digest = { update: function (b) { hasher.update(b); },
               finish: function () { var d = hasher.digest('binary'); free.push(hasher); return d; },
               drop: function () { free.push(hasher); } };
  }
  if (!Module.morvelDigests) Module.morvelDigests = [null];
  Module.morvelDigests.push(digest);
  return Module.morvelDigests.length - 1;
});

EM_JS(void, add_to_js_sha256, (int id, const void* data, std::size_t size), {
  var start = data >>> 0;
  Module.morvelDigests[id].update(HEAPU8.subarray(start, start + (size >>> 0)));
});

EM_JS(int, finish_js_sha256, (int id, unsigned char* out), {
  var digest;
  try {
    digest = Module.morvelDigests[id].finish();
  } catch (e) {
    digest = new Uint8Array(0);
  }
  Module.morvelDigests[id] = null;
  if (digest.length === 32) HEAPU8.set(digest, out >>> 0);
  return digest.length;
});

EM_JS(void, drop_js_sha256, (int id), {
  Module.morvelDigests[id].drop();
  Module.morvelDigests[id] = null;
});

}  // namespace

struct sha256_digest {
  int id = 0;
};

sha256_digest* start_sha256_digest() {
  int id = start_js_sha256();
  if (id == 0) return nullptr;
  return new sha256_digest{id};
}

void add_to_sha256_digest(sha256_digest* digest, const void* data, std::size_t size) {
  if (size > 0) add_to_js_sha256(digest->id, data, size);
}

bool finish_sha256_digest(sha256_digest* digest, unsigned char (&out)[sha256_digest_size]) {
  bool ok = finish_js_sha256(digest->id, out) == static_cast<int>(sha256_digest_size);
  digest->id = 0;
  drop_sha256_digest(digest);
  return ok;
}

void drop_sha256_digest(sha256_digest* digest) {
  if (!digest) return;
  if (digest->id) drop_js_sha256(digest->id);
  delete digest;
}

// The page has one thread: the work is done in turn.
int count_processors() { return 1; }

void run_side_by_side(int count, const std::function<void(int)>& work) {
  for (int i = 0; i < count; ++i) work(i);
}
