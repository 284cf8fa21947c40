// The platform layer on POSIX systems.
#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

// --- The clock ---

bool read_local_time(std::time_t now, std::tm* local) { return localtime_r(&now, local) != nullptr; }

// --- Numbers ---

void format_seventeen_digits(double v, char (&text)[seventeen_digits_size]) {
  *std::to_chars(text, text + seventeen_digits_size - 1, v, std::chars_format::scientific, 16).ptr = '\0';
}

// --- The console ---

void prepare_console_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

void end_program_now(int status) { _exit(status); }

// A terminal window stays open after the program ends.
bool console_window_is_own() { return false; }

// --- Reading files in binary (the rest in platform_posix_files.cpp) ---

int open_binary_file(const char* name) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// --- Reading a file through memory maps ---
//
// A page of a window whose file has shrunk below it raises SIGBUS when it
// is read. The handler maps zeros over the rest of that window, so that the
// read goes on, and marks the window lost; the reader then ends with a read
// error. The windows are listed for the handler in a few slots.

namespace {

struct window_slot {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> lost{false};
  bool taken = false;  // changed by the run only
};

struct mapped_windows {
  static constexpr int slot_count = 4;
  window_slot slots[slot_count];
  std::uintptr_t page_size = 4096;
  int readers = 0;  // the handler is installed while one is under way
  struct sigaction previous {};
};

mapped_windows windows;

extern "C" void replace_lost_pages(int, siginfo_t* info, void*) {
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (window_slot& slot : windows.slots) {
    std::uintptr_t begin = slot.begin.load(), end = slot.end.load();
    if (at < begin || at >= end) continue;
    std::uintptr_t page = at & ~(windows.page_size - 1);
    if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED)
      break;
    slot.lost.store(true);
    return;
  }
  // Not a window's page: the fault, made again on return, ends the program.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
}

void install_window_handler() {
  if (windows.readers++ > 0) return;
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) windows.page_size = static_cast<std::uintptr_t>(page);
  struct sigaction handler {};
  handler.sa_sigaction = replace_lost_pages;
  handler.sa_flags = SA_SIGINFO;
  sigemptyset(&handler.sa_mask);
  sigaction(SIGBUS, &handler, &windows.previous);
}

void remove_window_handler() {
  if (--windows.readers > 0) return;
  sigaction(SIGBUS, &windows.previous, nullptr);
}

}  // namespace

// Where the system can, a window's pages are all mapped by the call that
// maps it, not one fault at a time as they are first read.
#ifdef MAP_POPULATE
constexpr int window_map_flags = MAP_POPULATE;
#else
constexpr int window_map_flags = 0;
#endif

struct mapped_reading {
  int fd = -1;
  long long offset = 0;  // of the next window
  // The window being read and the one kept before it, each listed for the
  // handler in a slot of its own.
  struct window {
    window_slot* slot = nullptr;
    void* data = nullptr;
    std::size_t size = 0;
  } current, kept;
};

namespace {

void unmap_window(mapped_reading::window& w) {
  if (!w.data) return;
  w.slot->begin.store(0);
  w.slot->end.store(0);
  munmap(w.data, w.size);
  w.data = nullptr;
}

window_slot* take_window_slot() {
  for (window_slot& s : windows.slots)
    if (!s.taken) {
      s.taken = true;
      s.lost.store(false);
      return &s;
    }
  return nullptr;
}

}  // namespace

mapped_reading* start_mapped_reading(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  window_slot* first = take_window_slot();
  window_slot* second = first ? take_window_slot() : nullptr;
  if (!second) {
    if (first) first->taken = false;
    return nullptr;
  }
  install_window_handler();
  mapped_reading* reading = new mapped_reading;
  reading->fd = handle;
  reading->current.slot = first;
  reading->kept.slot = second;
  return reading;
}

long long map_next_window(mapped_reading* reading, const char** data, std::size_t size, bool keep) {
  unmap_window(reading->kept);
  if (keep)
    std::swap(reading->current, reading->kept);
  else
    unmap_window(reading->current);
  // The size is looked at for every window: the file may have grown or shrunk.
  struct stat st;
  if (fstat(reading->fd, &st) != 0 || st.st_size < reading->offset) return -1;
  long long left = static_cast<long long>(st.st_size) - reading->offset;
  if (left == 0) return 0;
  std::size_t length = left < static_cast<long long>(size) ? static_cast<std::size_t>(left) : size;
  void* window = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | window_map_flags, reading->fd,
                      static_cast<off_t>(reading->offset));
  if (window == MAP_FAILED) return -1;
  std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(window);
  mapped_reading::window& w = reading->current;
  w.slot->begin.store(begin);
  w.slot->end.store(begin + length);
  w.data = window;
  w.size = length;
  reading->offset += static_cast<long long>(length);
  *data = static_cast<const char*>(window);
  return static_cast<long long>(length);
}

void release_kept_window(mapped_reading* reading) { unmap_window(reading->kept); }

bool mapped_window_lost(const mapped_reading* reading) {
  return reading->current.slot->lost.load() || reading->kept.slot->lost.load();
}

void end_mapped_reading(mapped_reading* reading) {
  if (!reading) return;
  unmap_window(reading->current);
  unmap_window(reading->kept);
  reading->current.slot->taken = false;
  reading->kept.slot->taken = false;
  remove_window_handler();
  delete reading;
}

// --- Names (the rest in platform_posix_files.cpp) ---

std::string working_folder() {
  std::string name(4096, '\0');
  for (;;) {
    if (getcwd(name.data(), name.size())) {
      name.resize(std::strlen(name.c_str()));
      return name;
    }
    if (errno != ERANGE || name.size() > (1u << 20)) return ".";
    name.resize(name.size() * 2);
  }
}

std::string program_folder() {
  std::string executable;
  if (!read_symbolic_link("/proc/self/exe", &executable)) return {};
  std::string folder, last;
  split_file_name(executable, &folder, &last);
  return folder;
}

bool read_symbolic_link(const std::string& name, std::string* target) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
  ssize_t n = readlink(name.c_str(), text.data(), text.size());
  if (n <= 0 || static_cast<size_t>(n) >= text.size()) return false;
  text.resize(static_cast<size_t>(n));
  size_t slash = name.rfind('/');
  if (text[0] != '/' && slash != std::string::npos) text = name.substr(0, slash + 1) + text;
  *target = text;
  return true;
}

// --- Output files put in place whole ---

namespace {

// What a target's temporary file is at the moment; a signal handler reads it.
enum target_state : int {
  temp_unnamed,     // an O_TMPFILE file: nothing to remove
  temp_named,       // temp_path exists and must be removed on failure
  temp_gone,        // renamed into place or removed
  in_place_unused,  // the named file is open but not emptied yet
  in_place,         // the named file itself is written
  in_place_closed,  // written in place and closed
};

}  // namespace

// A thread that has the disk keep what a large output has written so far
// (fdatasync), beside the run. Where the disk has a write cache, the sync of
// any file waits for every byte written since the last sync, the output's
// too: done on the way, the syncs of the reports at the end of each section
// and of the output itself wait only for what came after the last one.
struct data_syncer {
  int fd = -1;
  std::mutex lock;
  std::condition_variable changed;
  bool asked = false;   // a sync is asked for and not yet done
  bool stop = false;
  bool failed = false;  // a sync failed: the output is not whole on the disk
  std::thread thread;
};

// A thread that writes a large output's bytes to its file beside the run: the
// run's thread only copies them, and the system's work of taking them in and
// starting their write-back is done here. Made once an output is large
// enough to be synced on the way; from then on it owns the target's write
// counts, until it is ended.
struct data_writer {
  // The bytes that may wait for the thread, besides those it is writing:
  // the run's thread waits while more are handed over.
  static constexpr std::size_t queue_limit = 256 << 10;
  std::mutex lock;
  std::condition_variable changed;
  std::string queued;    // handed over, not yet taken
  bool writing = false;  // the thread is writing a piece it took
  bool stop = false;     // write what is queued, then end
  bool drop = false;     // end without writing what is queued
  bool failed = false;   // a write failed: the thread has ended
  std::thread thread;
};

struct output_target {
  std::FILE* stream = nullptr;
  int fd = -1;
  bool failed = false;    // a file written in place could not be emptied, or a write failed
  long long written = 0;  // bytes written past the stream
  long long flushed = 0;  // of those, the ones the system was asked to start writing to the disk
  data_syncer* syncer = nullptr;  // made at the first write-back of a large output
  bool syncer_tried = false;
  data_writer* writer = nullptr;  // made then too
  bool writer_tried = false;
  std::string path;       // the file to replace: the name, symbolic links followed
  std::string folder;     // the folder of path
  std::string temp_path;  // ".NAME.morvel-XXXXXX" in that folder
  std::atomic<int> state{temp_gone};
  std::atomic<output_target*> next{nullptr};
};

namespace {

// Every target neither committed nor discarded. Changed by the run only; read
// by the signal handler, which never returns, so each single store leaves a
// list it can walk.
std::atomic<output_target*> live_targets{nullptr};

void add_live_target(output_target* t) {
  t->next.store(live_targets.load());
  live_targets.store(t);
}

void drop_live_target(output_target* t) {
  std::atomic<output_target*>* link = &live_targets;
  while (output_target* at = link->load()) {
    if (at == t) {
      link->store(t->next.load());
      return;
    }
    link = &at->next;
  }
}

// What a stop request does, as the stop handler reads it. Changed by the
// run's thread, or by the handler on that thread (helper threads hold stop
// requests throughout).
enum stop_deferral : int {
  stops_end_run,          // a request ends the program
  stops_deferred_next,    // the next commit's renames will defer them
  stops_deferred,         // a request is kept, not acted on
  stop_came_deferred,     // one was kept
};
std::atomic<int> deferral{stops_end_run};
static_assert(std::atomic<int>::is_always_lock_free, "the stop handler reads the deferral");

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Whether a stop request is waiting while stop requests are held: one that
// the program does not ignore.
bool stop_request_waiting() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int signal_number : stop_signals) {
    struct sigaction now;
    if (sigismember(&pending, signal_number) == 1 && sigaction(signal_number, nullptr, &now) == 0 &&
        now.sa_handler != SIG_IGN)
      return true;
  }
  return false;
}

// Called with stop requests held as a commit's renames begin: after
// defer_stop_requests they are deferred from here on, unless one is waiting
// already, which came before the renames and ends the program once they are
// made.
void start_deferral_at_renames() {
  if (deferral.load() != stops_deferred_next) return;
  deferral.store(stop_request_waiting() ? stops_end_run : stops_deferred);
}

// The stop requests, held back while a target is put in place or removed, so
// that a request never falls between a step and the record of it.
struct stop_requests_held {
  sigset_t old_mask;
  stop_requests_held() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, &old_mask);
  }
  ~stop_requests_held() { sigprocmask(SIG_SETMASK, &old_mask, nullptr); }
};

// Starts a helper thread of the run (a writer, a syncer, a digest) with stop
// requests held, so that the thread keeps them held: a request is always
// taken by the run's own thread. False where no thread can be had.
template <typename Work, typename Arg>
bool start_helper_thread(std::thread* thread, Work work, Arg arg) {
  try {
    stop_requests_held held;
    *thread = std::thread(work, arg);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// The name with every symbolic link of its last component followed (the
// target of a link is taken relative to the link's folder); after 40 links
// the name is left as it is, for the open to fail as a direct one would.
std::string follow_links(const char* name) {
  std::string path = name;
  for (int links = 0; links < 40; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 256, '\0');
    ssize_t n;
    while ((n = readlink(path.c_str(), target.data(), target.size())) >= 0 &&
           static_cast<size_t>(n) >= target.size())
      target.resize(target.size() * 2);
    if (n <= 0) return path;
    target.resize(static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  return name;
}

// Six characters for a temporary name; each try draws new ones.
void fill_temp_suffix(std::string& temp) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long counter = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  unsigned long long x = static_cast<unsigned long long>(now.tv_nsec) ^
                         (static_cast<unsigned long long>(now.tv_sec) << 30) ^
                         (static_cast<unsigned long long>(getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ULL);
  for (size_t i = temp.size() - 6; i < temp.size(); ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 32;
    temp[i] = letters[x % (sizeof letters - 1)];
  }
}

// Makes the temporary file: unnamed where the file system has O_TMPFILE and
// the file can later be linked by its /proc name, else under temp_path.
bool create_temp_file(output_target* t) {
#ifdef O_TMPFILE
  t->fd = open(t->folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (t->fd >= 0) {
    std::string proc = "/proc/self/fd/" + std::to_string(t->fd);
    if (access(proc.c_str(), F_OK) == 0) {
      t->state.store(temp_unnamed);
      return true;
    }
    close(t->fd);
  }
#endif
  for (int tries = 0; tries < 100; ++tries) {
    fill_temp_suffix(t->temp_path);
    t->fd = open(t->temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (t->fd >= 0) {
      t->state.store(temp_named);
      return true;
    }
    if (errno != EEXIST) break;
  }
  t->fd = -1;
  return false;
}

void remove_temp_file(output_target* t) {
  if (t->state.load() == temp_named) unlink(t->temp_path.c_str());
  t->state.store(temp_gone);
}

// Gives an unnamed temporary file its temporary name.
bool link_temp_file(output_target* t) {
  std::string proc = "/proc/self/fd/" + std::to_string(t->fd);
  for (int tries = 0; tries < 100; ++tries) {
    fill_temp_suffix(t->temp_path);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, t->temp_path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t->state.store(temp_named);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Makes the temporary file of a target that replaces `existing` (null for a
// name that does not exist yet) with the permission bits and group of the
// file it replaces. False when it cannot be made so.
bool prepare_temp_file(output_target* t, const struct stat* existing) {
  if (!create_temp_file(t)) return false;
  bool ok = true;
  if (existing) {
    // The group first: a change of group clears the set-id bits.
    struct stat made;
    ok = fstat(t->fd, &made) == 0 &&
         (made.st_gid == existing->st_gid || fchown(t->fd, static_cast<uid_t>(-1), existing->st_gid) == 0) &&
         fchmod(t->fd, existing->st_mode & 07777) == 0;
  }
  if (ok) ok = (t->stream = fdopen(t->fd, "w")) != nullptr;
  if (!ok) {
    close(t->fd);
    t->fd = -1;
    remove_temp_file(t);
  }
  return ok;
}

// Whether renaming a new file over the existing `path` would change it in a
// way other than its content: then it is written in place.
bool rename_would_change(const struct stat& file, const std::string& folder) {
  struct stat dir;
  return file.st_nlink != 1 || file.st_uid != geteuid() || stat(folder.c_str(), &dir) != 0 ||
         dir.st_dev != file.st_dev;
}

void sync_data(data_syncer* syncer) {
  std::unique_lock<std::mutex> held(syncer->lock);
  for (;;) {
    syncer->changed.wait(held, [syncer] { return syncer->asked || syncer->stop; });
    if (!syncer->asked) return;
    held.unlock();
    bool synced = fdatasync(syncer->fd) == 0;
    held.lock();
    if (!synced) syncer->failed = true;
    syncer->asked = false;
  }
}

// Asks the target's syncer for a sync unless one is under way; the first
// time, starts it. Where no thread can be had, the final sync does it all.
void ask_for_data_sync(output_target* t) {
  if (!t->syncer && !t->syncer_tried) {
    t->syncer_tried = true;
    data_syncer* syncer = new data_syncer;
    syncer->fd = t->fd;
    if (start_helper_thread(&syncer->thread, sync_data, syncer))
      t->syncer = syncer;
    else
      delete syncer;
  }
  data_syncer* syncer = t->syncer;
  if (!syncer) return;
  {
    std::lock_guard<std::mutex> held(syncer->lock);
    if (syncer->asked) return;
    syncer->asked = true;
  }
  syncer->changed.notify_all();
}

// Waits for the syncer's sync under way, stops its thread and frees it,
// before the file is synced, closed or removed; a failed sync fails the
// output.
void end_data_syncer(output_target* t) {
  data_syncer* syncer = t->syncer;
  if (!syncer) return;
  {
    std::lock_guard<std::mutex> held(syncer->lock);
    syncer->stop = true;
  }
  syncer->changed.notify_all();
  syncer->thread.join();
  if (syncer->failed) t->failed = true;
  delete syncer;
  t->syncer = nullptr;
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (fsync(fd) != 0) {
    // the file is in place; a folder that cannot be synced is left to the system
  }
  close(fd);
}

}  // namespace

output_target* open_output_target(const char* name, std::FILE** stream) {
  output_target* t = new output_target;
  t->path = follow_links(name);
  size_t slash = t->path.rfind('/');
  t->folder = slash == std::string::npos ? "." : slash == 0 ? "/" : t->path.substr(0, slash);
  std::string last = slash == std::string::npos ? t->path : t->path.substr(slash + 1);

  bool replace = !last.empty() && last != "." && last != "..";
  struct stat existing;
  bool exists = false;
  if (replace && lstat(t->path.c_str(), &existing) == 0) {
    exists = true;
    if (S_ISREG(existing.st_mode)) {
      // Whether the file may be written is found out as a direct open finds
      // it, without emptying it.
      int probe = open(t->path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (probe < 0 || fstat(probe, &existing) != 0) {
        int error = errno;
        if (probe >= 0) close(probe);
        delete t;
        errno = error;
        return nullptr;
      }
      close(probe);
      replace = !rename_would_change(existing, t->folder);
    } else {
      replace = false;
    }
  } else if (replace && errno != ENOENT) {
    replace = false;
  }
  if (replace) {
    // ".NAME.morvel-XXXXXX", NAME cut short enough for any file system.
    t->temp_path = t->path.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." +
                   last.substr(0, 200) + ".morvel-XXXXXX";
    // Listed before the temporary file exists, so that no stop request
    // falls between its making and its listing.
    stop_requests_held held;
    add_live_target(t);
    replace = prepare_temp_file(t, exists ? &existing : nullptr);
    if (!replace) drop_live_target(t);
  }
  if (!replace) {
    // As fopen(name, "w") opens it, but not emptied yet.
    t->fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    t->stream = t->fd >= 0 ? fdopen(t->fd, "w") : nullptr;
    if (!t->stream) {
      int error = errno;
      if (t->fd >= 0) close(t->fd);
      delete t;
      errno = error;
      return nullptr;
    }
    t->state.store(in_place_unused);
    add_live_target(t);
  }
  *stream = t->stream;
  return t;
}

void start_output_target(output_target* t) {
  if (t->state.load() != in_place_unused) return;
  struct stat st;
  if (fstat(t->fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(t->fd, 0) != 0) t->failed = true;
  t->state.store(in_place);
}

bool writes_in_place(const output_target* t) {
  int state = t->state.load();
  return state == in_place_unused || state == in_place || state == in_place_closed;
}

namespace {

// Writes bytes to the file, past the stream; false when a write failed.
bool write_all(output_target* t, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(t->fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    t->written += n;
  }
  return true;
}

// Every few MB written, asks the system to start writing them to the disk
// (not waited for; a file that is not a regular one refuses, which is no
// fault) and the syncer to sync them. True when it did both: a large output
// to be put in place.
bool start_write_back(output_target* t) {
#ifdef SYNC_FILE_RANGE_WRITE
  constexpr long long write_back_step = 8 << 20;
  if (t->written - t->flushed >= write_back_step) {
    bool started = sync_file_range(t->fd, t->flushed, t->written - t->flushed, SYNC_FILE_RANGE_WRITE) == 0;
    t->flushed = t->written;
    if (started && !writes_in_place(t)) {
      ask_for_data_sync(t);
      return true;
    }
  }
#endif
  return false;
}

void write_data(output_target* t) {
  data_writer* w = t->writer;
  std::string piece;
  piece.reserve(data_writer::queue_limit);
  std::unique_lock<std::mutex> held(w->lock);
  for (;;) {
    w->changed.wait(held, [w] { return !w->queued.empty() || w->stop || w->drop; });
    if (w->drop || w->queued.empty()) return;
    piece.swap(w->queued);
    w->writing = true;
    held.unlock();
    bool ok = write_all(t, piece.data(), piece.size());
    if (ok) start_write_back(t);
    piece.clear();
    held.lock();
    w->writing = false;
    if (!ok) w->failed = true;
    w->changed.notify_all();
    if (!ok) return;
  }
}

// Starts the target's writer; where no thread can be had, the run's thread
// goes on writing.
void start_data_writer(output_target* t) {
  t->writer_tried = true;
  data_writer* writer = new data_writer;
  writer->queued.reserve(data_writer::queue_limit);
  t->writer = writer;
  if (!start_helper_thread(&writer->thread, write_data, t)) {
    t->writer = nullptr;
    delete writer;
  }
}

// Waits until the writer has written everything handed to it; false when a
// write failed.
bool drain_data_writer(data_writer* w) {
  std::unique_lock<std::mutex> held(w->lock);
  w->changed.wait(held, [w] { return w->failed || (w->queued.empty() && !w->writing); });
  return !w->failed;
}

// Hands bytes to the writer, waiting while those queued would pass its
// limit; false when a write failed.
bool queue_output_bytes(data_writer* w, const char* bytes, std::size_t size) {
  {
    std::unique_lock<std::mutex> held(w->lock);
    w->changed.wait(held, [w, size] {
      return w->failed || w->queued.empty() || w->queued.size() + size <= data_writer::queue_limit;
    });
    if (w->failed) return false;
    w->queued.append(bytes, size);
  }
  w->changed.notify_all();
  return true;
}

// Ends the writer, after it has written what is queued (`write_rest`) or at
// once; a failed write fails the output.
void end_data_writer(output_target* t, bool write_rest) {
  data_writer* w = t->writer;
  if (!w) return;
  {
    std::lock_guard<std::mutex> held(w->lock);
    (write_rest ? w->stop : w->drop) = true;
  }
  w->changed.notify_all();
  w->thread.join();
  if (w->failed) t->failed = true;
  delete w;
  t->writer = nullptr;
}

}  // namespace

bool write_output_bytes(output_target* t, const void* data, std::size_t size) {
  if (t->failed) return false;
  const char* bytes = static_cast<const char*>(data);
  if (data_writer* w = t->writer) {
    // The stream's text goes before these bytes, after what the writer holds.
    if (__fpending(t->stream) > 0 && (!drain_data_writer(w) || std::fflush(t->stream) != 0)) return false;
    return queue_output_bytes(w, bytes, size);
  }
  if (std::fflush(t->stream) != 0) return false;
  if (!write_all(t, bytes, size)) {
    t->failed = true;
    return false;
  }
  if (start_write_back(t) && !t->writer_tried) start_data_writer(t);
  return true;
}

namespace {

// Flushes, syncs, names (an unnamed temporary file) and closes; a file
// written in place is flushed and closed.
bool sync_target(output_target* t) {
  end_data_writer(t, true);
  end_data_syncer(t);
  start_output_target(t);  // an in-place file that was given no text is emptied now
  bool ok = !t->failed && std::fflush(t->stream) == 0 && !std::ferror(t->stream);
  if (writes_in_place(t)) {
    if (std::fclose(t->stream) != 0) ok = false;
    t->state.store(in_place_closed);
  } else {
    if (ok) ok = fsync(t->fd) == 0;
    if (ok && t->state.load() == temp_unnamed) {
      stop_requests_held held;
      ok = link_temp_file(t);
    }
    if (std::fclose(t->stream) != 0) ok = false;
  }
  t->stream = nullptr;
  t->fd = -1;
  return ok;
}

// Renames targets[0..count) in order while stop requests are held, deferring
// them from the first rename on when asked; the one that fails and every
// later one have their temporary files removed. All leave the list of live
// targets. Returns how many were put in place.
size_t rename_targets_held(output_target* const* targets, size_t count, size_t first_failed) {
  if (first_failed > 0) start_deferral_at_renames();
  size_t done = 0;
  for (; done < count && done < first_failed; ++done) {
    output_target* t = targets[done];
    if (!writes_in_place(t)) {
      if (rename(t->temp_path.c_str(), t->path.c_str()) != 0) break;
      t->state.store(temp_gone);
    }
    drop_live_target(t);
  }
  for (size_t i = done; i < count; ++i) {
    remove_temp_file(targets[i]);
    drop_live_target(targets[i]);
  }
  return done;
}

// Syncs the folders of the targets put in place and frees every target.
void free_targets(output_target* const* targets, size_t count, size_t done) {
  for (size_t i = 0; i < count; ++i) {
    if (i < done && !writes_in_place(targets[i])) sync_folder(targets[i]->folder);
    delete targets[i];
  }
}

}  // namespace

// The sync is made as the extra outputs' are, with stop requests let
// through: one that comes while the disk is written ends the run then, not
// once the file is in place.
bool commit_output_target(output_target* t) {
  bool ok = sync_target(t);
  size_t done;
  {
    stop_requests_held held;
    done = rename_targets_held(&t, 1, ok ? 1 : 0);
  }
  free_targets(&t, 1, done);
  return done == 1;
}

bool sync_output_target(output_target* t) { return sync_target(t); }

size_t rename_output_targets(output_target* const* targets, size_t count) {
  size_t done;
  {
    stop_requests_held held;
    done = rename_targets_held(targets, count, count);
  }
  free_targets(targets, count, done);
  return done;
}

void discard_output_target(output_target* t) {
  {
    end_data_writer(t, false);
    end_data_syncer(t);
    stop_requests_held held;
    if (t->stream) std::fclose(t->stream);
    t->stream = nullptr;
    if (!writes_in_place(t)) remove_temp_file(t);
    drop_live_target(t);
  }
  delete t;
}

void abandon_output_targets(bool empty_in_place) {
  for (output_target* t = live_targets.load(); t; t = t->next.load()) {
    int state = t->state.load();
    if (state == temp_named) {
      unlink(t->temp_path.c_str());
      t->state.store(temp_gone);
    } else if (state == in_place && empty_in_place && ftruncate(t->fd, 0) != 0) {
      // not a file that can be emptied (a device); nothing more to do
    }
  }
}

namespace {

const char* stop_message = "";
size_t stop_message_length = 0;

extern "C" void stop_on_request(int) {
  int now = deferral.load();
  if (now == stops_deferred || now == stop_came_deferred) {
    deferral.store(stop_came_deferred);
    return;
  }
  abandon_output_targets(false);
  if (write(2, stop_message, stop_message_length) < 0) {
    // standard error is closed or broken; the status still tells
  }
  _exit(255);
}

}  // namespace

void install_stop_handlers(const char* message) {
  stop_message = message;
  stop_message_length = std::strlen(message);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now;
    if (sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction stop {};
    stop.sa_handler = stop_on_request;
    // A request kept during a deferral returns to the run: a call it cut
    // short is made again, not failed.
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaddset(&stop.sa_mask, SIGINT);
    sigaddset(&stop.sa_mask, SIGTERM);
    sigaddset(&stop.sa_mask, SIGHUP);
    sigaction(signal_number, &stop, nullptr);
  }
}

// A deferral under way goes on as it is.
void defer_stop_requests() {
  int now = stops_end_run;
  deferral.compare_exchange_strong(now, stops_deferred_next);
}

// A request that came during the renames was taken by the handler as soon as
// they let stop requests through again: none is left waiting here. The
// handler runs on this thread only, before the exchange or after it.
bool end_stop_deferral() { return deferral.exchange(stops_end_run) == stop_came_deferred; }

// --- SHA-256 ---
//
// libcrypto is loaded only when a digest is asked for: loading it costs
// more than a short run does.

namespace {

// The libcrypto calls a digest makes.
struct crypto_calls {
  void* library = nullptr;
  decltype(&EVP_MD_CTX_new) new_context = nullptr;
  decltype(&EVP_MD_CTX_free) free_context = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_DigestInit_ex) init = nullptr;
  decltype(&EVP_DigestUpdate) update = nullptr;
  decltype(&EVP_DigestFinal_ex) final = nullptr;
};

template <typename F>
void find_call(void* library, const char* name, F* call) {
  *call = reinterpret_cast<F>(dlsym(library, name));
}

bool load_crypto(crypto_calls* calls) {
  calls->library = dlopen(MORVEL_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
  if (!calls->library) return false;
  find_call(calls->library, "EVP_MD_CTX_new", &calls->new_context);
  find_call(calls->library, "EVP_MD_CTX_free", &calls->free_context);
  find_call(calls->library, "EVP_sha256", &calls->sha256);
  find_call(calls->library, "EVP_DigestInit_ex", &calls->init);
  find_call(calls->library, "EVP_DigestUpdate", &calls->update);
  find_call(calls->library, "EVP_DigestFinal_ex", &calls->final);
  if (calls->new_context && calls->free_context && calls->sha256 && calls->init && calls->update && calls->final)
    return true;
  dlclose(calls->library);
  return false;
}

}  // namespace

struct sha256_digest {
  crypto_calls calls;
  EVP_MD_CTX* context = nullptr;
  bool failed = false;
};

sha256_digest* start_sha256_digest() {
  crypto_calls calls;
  if (!load_crypto(&calls)) return nullptr;
  EVP_MD_CTX* context = calls.new_context();
  if (context && calls.init(context, calls.sha256(), nullptr) == 1) return new sha256_digest{calls, context, false};
  if (context) calls.free_context(context);
  dlclose(calls.library);
  return nullptr;
}

void add_to_sha256_digest(sha256_digest* digest, const void* data, std::size_t size) {
  if (!digest->failed && size > 0 && digest->calls.update(digest->context, data, size) != 1) digest->failed = true;
}

bool finish_sha256_digest(sha256_digest* digest, unsigned char (&out)[sha256_digest_size]) {
  unsigned int length = 0;
  bool ok = !digest->failed && digest->calls.final(digest->context, out, &length) == 1 &&
            length == sha256_digest_size;
  drop_sha256_digest(digest);
  return ok;
}

void drop_sha256_digest(sha256_digest* digest) {
  if (!digest) return;
  digest->calls.free_context(digest->context);
  dlclose(digest->calls.library);
  delete digest;
}

// The worker's thread takes one piece at a time: the reader hands over a
// window, reads it itself meanwhile, and waits before it lets it go.
struct sha256_worker {
  sha256_digest* digest = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  const void* data = nullptr;
  std::size_t size = 0;
  bool busy = false;  // a piece is handed over and not yet taken in
  bool stop = false;
  std::thread thread;  // not joinable when none could be started
};

namespace {

void digest_pieces(sha256_worker* worker) {
  std::unique_lock<std::mutex> held(worker->lock);
  for (;;) {
    worker->changed.wait(held, [worker] { return worker->busy || worker->stop; });
    if (!worker->busy) return;
    const void* data = worker->data;
    std::size_t size = worker->size;
    held.unlock();
    add_to_sha256_digest(worker->digest, data, size);
    held.lock();
    worker->busy = false;
    worker->changed.notify_all();
  }
}

// Waits, stops the thread and frees the worker; its digest is handed back.
sha256_digest* end_worker(sha256_worker* worker) {
  if (worker->thread.joinable()) {
    {
      std::lock_guard<std::mutex> held(worker->lock);
      worker->stop = true;
    }
    worker->changed.notify_all();
    worker->thread.join();
  }
  sha256_digest* digest = worker->digest;
  delete worker;
  return digest;
}

}  // namespace

sha256_worker* start_sha256_worker() {
  sha256_digest* digest = start_sha256_digest();
  if (!digest) return nullptr;
  sha256_worker* worker = new sha256_worker;
  worker->digest = digest;
  // Where no thread can be had, the pieces are taken in as they are handed over.
  start_helper_thread(&worker->thread, digest_pieces, worker);
  return worker;
}

void hand_to_sha256_worker(sha256_worker* worker, const void* data, std::size_t size) {
  if (!worker->thread.joinable()) {
    add_to_sha256_digest(worker->digest, data, size);
    return;
  }
  {
    std::unique_lock<std::mutex> held(worker->lock);
    worker->changed.wait(held, [worker] { return !worker->busy; });
    worker->data = data;
    worker->size = size;
    worker->busy = true;
  }
  worker->changed.notify_all();
}

void wait_for_sha256_worker(sha256_worker* worker) {
  if (!worker->thread.joinable()) return;
  std::unique_lock<std::mutex> held(worker->lock);
  worker->changed.wait(held, [worker] { return !worker->busy; });
}

bool finish_sha256_worker(sha256_worker* worker, unsigned char (&out)[sha256_digest_size]) {
  return finish_sha256_digest(end_worker(worker), out);
}

void drop_sha256_worker(sha256_worker* worker) {
  if (worker) drop_sha256_digest(end_worker(worker));
}
