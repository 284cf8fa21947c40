// The signal handlers of the POSIX platform layer and what they read, which
// no run object can hand them: the only state of the layer at namespace
// scope. SIGBUS turns the pages a shrinking file lost from a mapped window
// into zeros; a stop request (SIGINT, SIGTERM, SIGHUP) removes the temporary
// files of the live output targets and ends the program, or is kept while
// stop requests are deferred.
#include "platform/platform_posix_internal.h"

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

// --- The windows of mapped readings ---
//
// A page of a window whose file has shrunk below it raises SIGBUS when it
// is read. The handler maps zeros over the rest of that window, so that the
// read goes on, and marks the window lost; the reader then ends with a read
// error. The windows are listed for the handler in a few slots.

namespace {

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

}  // namespace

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

window_slot* take_window_slot() {
  for (window_slot& s : windows.slots)
    if (!s.taken) {
      s.taken = true;
      s.lost.store(false);
      return &s;
    }
  return nullptr;
}

// --- The output targets a stop request cleans up ---

namespace {

// Every target neither committed nor discarded. Changed by the run only; read
// by the signal handler, which never returns, so each single store leaves a
// list it can walk.
std::atomic<output_target*> live_targets{nullptr};

}  // namespace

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

// --- Stop requests ---

namespace {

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

}  // namespace

// Called with stop requests held as a commit's renames begin: after
// defer_stop_requests they are deferred from here on, unless one is waiting
// already, which came before the renames and ends the program once they are
// made.
void start_deferral_at_renames() {
  if (deferral.load() != stops_deferred_next) return;
  deferral.store(stop_request_waiting() ? stops_end_run : stops_deferred);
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
