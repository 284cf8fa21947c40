// Output files put in place whole, on POSIX systems: a target is written as
// a temporary file in the folder of the file it replaces and renamed over it
// once synced, or written in place where a rename would change that file.
// A large output's writer and syncer threads are in
// platform_posix_threads.cpp, the list of live targets that a stop request
// cleans up in platform_posix_signals.cpp.
#include "platform/platform_posix_internal.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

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
    if (ok && !t->settled) ok = fsync(t->fd) == 0;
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

// The stream and the writer are the target's own: a stop request on the
// run's thread meanwhile removes the temporary file as at any other time.
void settle_output_target(output_target* t) {
  if (writes_in_place(t)) return;
  end_data_writer(t, true);
  end_data_syncer(t);
  const bool ok = !t->failed && std::fflush(t->stream) == 0 && !std::ferror(t->stream) && fsync(t->fd) == 0;
  if (!ok) t->failed = true;
  t->settled = true;
}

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
