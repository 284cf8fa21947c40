// What the POSIX sources of the platform layer share, and nothing the rest
// of the program sees: the slots of the mapped windows, the output target
// and its states, the stop requests held, the helper threads and a large
// output's writes beside the run.
#pragma once

#include "platform/platform.h"

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// --- The windows of mapped readings (platform_posix_signals.cpp) ---

// A mapped window as the SIGBUS handler sees it.
struct window_slot {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> lost{false};
  bool taken = false;  // changed by the run only
};

// A free slot, taken (given back by clearing `taken`); null when all are.
window_slot* take_window_slot();
// The SIGBUS handler is installed while a mapped reading is under way.
void install_window_handler();
void remove_window_handler();

// --- Output targets (platform_posix_output.cpp) ---

// What a target's temporary file is at the moment; a signal handler reads it.
enum target_state : int {
  temp_unnamed,     // an O_TMPFILE file: nothing to remove
  temp_named,       // temp_path exists and must be removed on failure
  temp_gone,        // renamed into place or removed
  in_place_unused,  // the named file is open but not emptied yet
  in_place,         // the named file itself is written
  in_place_closed,  // written in place and closed
};

struct data_syncer;
struct data_writer;

struct output_target {
  std::FILE* stream = nullptr;
  int fd = -1;
  bool failed = false;    // a file written in place could not be emptied, or a write failed
  long long written = 0;  // bytes written past the stream
  long long flushed = 0;  // of those, the ones the system was asked to start writing to the disk
  data_syncer* syncer = nullptr;  // made at the first write-back of a large output
  bool syncer_tried = false;
  bool settled = false;  // flushed and synced by settle_output_target
  data_writer* writer = nullptr;  // made then too
  bool writer_tried = false;
  std::string path;       // the file to replace: the name, symbolic links followed
  std::string folder;     // the folder of path
  std::string temp_path;  // ".NAME.morvel-XXXXXX" in that folder
  std::atomic<int> state{temp_gone};
  std::atomic<output_target*> next{nullptr};
};

// --- Stop requests (platform_posix_signals.cpp) ---

// The list of targets neither committed nor discarded, which a stop request
// cleans up: a target joins it before its temporary file is made and leaves
// it once put in place or removed.
void add_live_target(output_target* t);
void drop_live_target(output_target* t);

// Called with stop requests held as a commit's renames begin.
void start_deferral_at_renames();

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

// --- Helper threads (platform_posix_threads.cpp) ---

// Starts a helper thread running `work`, with stop requests held; every
// thread of the program is started here. False where no thread can be had.
bool start_helper_thread(std::thread* thread, std::function<void()> work);

// Writes bytes to the target's file, past the stream; false when a write failed.
bool write_all(output_target* t, const char* bytes, std::size_t size);
// Every few MB written, starts their write-back and asks for a sync; true
// when it did both (a large output to be put in place).
bool start_write_back(output_target* t);
// Ends the target's syncer, after the sync under way; a failed sync fails
// the output.
void end_data_syncer(output_target* t);
// Starts the target's writer thread, to which later bytes are handed.
void start_data_writer(output_target* t);
// Waits until the writer has written everything handed to it; false when a
// write failed.
bool drain_data_writer(data_writer* w);
// Hands bytes to the writer; false when a write failed.
bool queue_output_bytes(data_writer* w, const char* bytes, std::size_t size);
// Ends the writer, after what is queued (`write_rest`) or at once; a failed
// write fails the output.
void end_data_writer(output_target* t, bool write_rest);
