// Reading files in binary on POSIX systems: opening one, and reading it
// through memory maps of one window at a time (the rest of reading in
// platform_posix_files.cpp).
#include "platform/platform_posix_internal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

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
// A window lost to a shrinking file is marked so by the SIGBUS handler
// (platform_posix_signals.cpp), which watches the slots the windows are
// listed in.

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

long long skip_mapped_reading(mapped_reading* reading, long long offset) {
  constexpr long long window_unit = 2LL << 20;
  reading->offset = offset / window_unit * window_unit;
  return reading->offset;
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
