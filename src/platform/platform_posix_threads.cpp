// The helper threads of the POSIX platform layer: the one routine that
// starts every thread of the program, and the two a large output has beside
// the run, its writer and its syncer, with the writes to the output's file
// that the writer and the run's thread share. The digest's worker thread is
// in platform_posix_digest.cpp.
#include "platform/platform_posix_internal.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Starts a helper thread of the run (a writer, a syncer, a digest) with stop
// requests held, so that the thread keeps them held: a request is always
// taken by the run's own thread. False where no thread can be had.
bool start_helper_thread(std::thread* thread, std::function<void()> work) {
  try {
    stop_requests_held held;
    *thread = std::thread(std::move(work));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

int count_processors() {
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

void run_side_by_side(int count, const std::function<void(int)>& work) {
  std::vector<std::thread> threads(count > 1 ? static_cast<std::size_t>(count - 1) : 0);
  std::vector<int> left;  // work no thread could be had for
  for (int i = 1; i < count; ++i)
    if (!start_helper_thread(&threads[static_cast<std::size_t>(i - 1)], [&work, i] { work(i); })) left.push_back(i);
  if (count > 0) work(0);
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
  for (int i : left) work(i);
}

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

namespace {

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
    if (start_helper_thread(&syncer->thread, [syncer] { sync_data(syncer); }))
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

}  // namespace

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

namespace {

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

}  // namespace

// Starts the target's writer; where no thread can be had, the run's thread
// goes on writing.
void start_data_writer(output_target* t) {
  t->writer_tried = true;
  data_writer* writer = new data_writer;
  writer->queued.reserve(data_writer::queue_limit);
  t->writer = writer;
  if (!start_helper_thread(&writer->thread, [t] { write_data(t); })) {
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

