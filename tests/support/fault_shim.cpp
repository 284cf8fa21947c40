// A library preloaded into the built program (LD_PRELOAD) by the fault
// tests, to make the operating system fail where no real fault can be had on
// demand. MORVEL_FAULTS in its environment lists the faults, separated by
// commas:
//
//   read_fails=NAME:N   reads of the file NAME give N bytes, then an error
//                       (reads at an offset: the bytes before the N-th);
//                       the file cannot be mapped, so that it is read
//   shrink=NAME:K:SIZE  the file NAME is cut to SIZE bytes as its K-th
//                       memory map (counting from 1) is made
//   write_fails=N       writes to files stop at N bytes, as on a full disk
//   signal=SIG:N        signal SIG arrives when N bytes have gone to files
//   no_tmpfile          the file system has no unnamed temporary files
//   no_libcrypto        OpenSSL's libcrypto cannot be loaded (dlopen)
//   fsync_fails, link_fails, rename_fails, fdatasync_fails   that call
//                       fails; with =N only its N-th call (counting from 1)
//                       fails
//   signal_after=SIG:CALL:N   signal SIG arrives as the N-th call of CALL
//                       returns: fsync (of a file), folder_fsync, link or
//                       rename
//
// fsync counts the syncs of regular files, folder_fsync those of folders.
// Writes are counted where the program hands text to a file stream
// (fwrite) or straight to a file (write), on every file that is not a
// console stream.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// A call that can be made to fail or to bring a signal.
enum call_kind { fsync_call, folder_fsync_call, link_call, rename_call, fdatasync_call, call_kinds };
const char* const call_names[call_kinds] = {"fsync", "folder_fsync", "link", "rename", "fdatasync"};

struct call_plan {
  long long calls = 0;    // made so far
  long long fails = -1;   // the call that fails: 0 every one, -1 none
  long long signal_at = -1;  // the call after which signal_number arrives
  int signal_number = 0;
};

struct fault_plan {
  bool loaded = false;
  std::string read_name;
  long long read_limit = -1, read_done = 0;
  long long write_limit = -1, signal_at = -1, written = 0;
  int signal_number = 0;
  bool no_tmpfile = false;
  bool no_libcrypto = false;
  call_plan calls[call_kinds];
  std::string shrink_name;
  long long shrink_at = -1, shrink_size = 0, maps = 0;
};

fault_plan& plan() {
  static fault_plan p;
  if (p.loaded) return p;
  p.loaded = true;
  const char* text = std::getenv("MORVEL_FAULTS");
  std::string all = text ? text : "";
  size_t at = 0;
  while (at < all.size()) {
    size_t comma = all.find(',', at);
    std::string item = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? all.size() : comma + 1;
    std::string key = item.substr(0, item.find('='));
    std::string value = item.find('=') == std::string::npos ? "" : item.substr(item.find('=') + 1);
    std::string before = value.substr(0, value.find(':'));
    long long after = value.find(':') == std::string::npos ? 0 : std::atoll(value.c_str() + value.find(':') + 1);
    if (key == "read_fails") {
      p.read_name = before;
      p.read_limit = after;
    } else if (key == "write_fails") {
      p.write_limit = std::atoll(value.c_str());
    } else if (key == "signal") {
      p.signal_number = std::atoi(before.c_str());
      p.signal_at = after;
    } else if (key == "shrink") {
      // NAME:K:SIZE
      std::string rest = value.substr(value.find(':') + 1);
      p.shrink_name = before;
      p.shrink_at = std::atoll(rest.c_str());
      p.shrink_size = std::atoll(rest.c_str() + rest.find(':') + 1);
    } else if (key == "no_tmpfile") {
      p.no_tmpfile = true;
    } else if (key == "no_libcrypto") {
      p.no_libcrypto = true;
    } else if (key == "signal_after") {
      // SIG:CALL:N
      std::string rest = value.substr(value.find(':') + 1);
      std::string call = rest.substr(0, rest.find(':'));
      for (int k = 0; k < call_kinds; ++k) {
        if (call != call_names[k]) continue;
        p.calls[k].signal_number = std::atoi(before.c_str());
        p.calls[k].signal_at = std::atoll(rest.c_str() + rest.find(':') + 1);
      }
    } else {
      for (int k = 0; k < call_kinds; ++k)
        if (key == std::string(call_names[k]) + "_fails") p.calls[k].fails = std::atoll(value.c_str());
    }
  }
  return p;
}

template <typename F>
F next_of(F, const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The last component of the name the descriptor was opened under.
std::string name_of_fd(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n < 0) return {};
  std::string name(target, static_cast<size_t>(n));
  return name.substr(name.rfind('/') + 1);
}

// Counts a call of the kind: true when it is to fail.
bool call_fails(call_kind kind) {
  call_plan& c = plan().calls[kind];
  ++c.calls;
  return c.fails == 0 || c.fails == c.calls;
}

// Sends the signal planned for this call of the kind, once it has returned.
void signal_after_call(call_kind kind) {
  call_plan& c = plan().calls[kind];
  if (c.signal_at == c.calls) kill(getpid(), c.signal_number);
}

bool refuse_tmpfile(int flags) {
  if (plan().no_tmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (refuse_tmpfile(flags)) return -1;
  static auto real = next_of(&open, "open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (refuse_tmpfile(flags)) return -1;
  static auto real = next_of(&open64, "open64");
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (refuse_tmpfile(flags)) return -1;
  static auto real = next_of(&openat, "openat");
  return real(dir, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
  static auto real = next_of(&read, "read");
  fault_plan& p = plan();
  if (p.read_limit < 0 || fd <= 2 || name_of_fd(fd) != p.read_name) return real(fd, buffer, size);
  long long left = p.read_limit - p.read_done;
  if (left <= 0) {
    errno = EIO;
    return -1;
  }
  if (static_cast<long long>(size) > left) size = static_cast<size_t>(left);
  ssize_t got = real(fd, buffer, size);
  if (got > 0) p.read_done += got;
  return got;
}

// A read at an offset of the file named by read_fails gives its bytes
// before the N-th, then an error: the parts of a section read so.
ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static auto real = next_of(&pread, "pread");
  fault_plan& p = plan();
  if (p.read_limit < 0 || fd <= 2 || name_of_fd(fd) != p.read_name) return real(fd, buffer, size, offset);
  long long left = p.read_limit - static_cast<long long>(offset);
  if (left <= 0) {
    errno = EIO;
    return -1;
  }
  if (static_cast<long long>(size) > left) size = static_cast<size_t>(left);
  return real(fd, buffer, size, offset);
}

// A map of the file named by read_fails fails; the K-th map of the file
// named by shrink cuts the file once it is made.
void* map_with_faults(void* (*real)(void*, size_t, int, int, int, off_t), void* at, size_t size, int protection,
                      int flags, int fd, off_t offset) {
  // Anonymous maps, the most of them, made also as the sanitizers start,
  // pass straight through.
  if (fd <= 2) return real(at, size, protection, flags, fd, offset);
  fault_plan& p = plan();
  if (p.read_limit < 0 && p.shrink_at < 0) return real(at, size, protection, flags, fd, offset);
  std::string name = name_of_fd(fd);
  if (p.read_limit >= 0 && name == p.read_name) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  void* window = real(at, size, protection, flags, fd, offset);
  if (p.shrink_at > 0 && name == p.shrink_name && ++p.maps == p.shrink_at) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (truncate(link, static_cast<off_t>(p.shrink_size)) != 0) std::abort();
  }
  return window;
}

void* mmap(void* at, size_t size, int protection, int flags, int fd, off_t offset) {
  static auto real = next_of(&mmap, "mmap");
  return map_with_faults(real, at, size, protection, flags, fd, offset);
}

void* mmap64(void* at, size_t size, int protection, int flags, int fd, off_t offset) {
  static auto real = next_of(&mmap64, "mmap64");
  return map_with_faults(real, at, size, protection, flags, fd, offset);
}

// Counts bytes about to be written to the file `fd`: it turns into the full
// device, or the signal arrives, as planned.
void count_written(int fd, size_t size) {
  struct stat st;
  if (fd <= 2 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  // A large output is written by a thread of its own, beside the run's.
  static std::mutex counting;
  std::lock_guard<std::mutex> held(counting);
  fault_plan& p = plan();
  p.written += static_cast<long long>(size);
  if (p.write_limit >= 0 && p.written > p.write_limit) {
    // From here on the file's writes go to the full device.
    int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
      dup2(full, fd);
      close(full);
    }
    p.write_limit = -1;
  }
  if (p.signal_at >= 0 && p.written > p.signal_at) {
    p.signal_at = -1;
    kill(getpid(), p.signal_number);
  }
}

void* dlopen(const char* name, int flags) {
  static auto real = next_of(&dlopen, "dlopen");
  if (name && plan().no_libcrypto && std::strstr(name, "libcrypto")) return nullptr;
  return real(name, flags);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static auto real = next_of(&fwrite, "fwrite");
  count_written(fileno(stream), size * count);
  return real(data, size, count, stream);
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = next_of(&write, "write");
  count_written(fd, size);
  return real(fd, data, size);
}

int fsync(int fd) {
  static auto real = next_of(&fsync, "fsync");
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return real(fd);
  call_kind kind = S_ISREG(st.st_mode) ? fsync_call : folder_fsync_call;
  int result;
  if (call_fails(kind)) {
    errno = EIO;
    result = -1;
  } else {
    result = real(fd);
  }
  signal_after_call(kind);
  return result;
}

int fdatasync(int fd) {
  static auto real = next_of(&fdatasync, "fdatasync");
  if (call_fails(fdatasync_call)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static auto real = next_of(&linkat, "linkat");
  int result;
  if (call_fails(link_call)) {
    errno = ENOSPC;
    result = -1;
  } else {
    result = real(from_dir, from, to_dir, to, flags);
  }
  signal_after_call(link_call);
  return result;
}

int rename(const char* from, const char* to) {
  static auto real = next_of(&rename, "rename");
  int result;
  if (call_fails(rename_call)) {
    errno = EIO;
    result = -1;
  } else {
    result = real(from, to);
  }
  signal_after_call(rename_call);
  return result;
}

}  // extern "C"
