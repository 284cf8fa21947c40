// Stop requests deferred for a run's last commit, on the platform layer
// itself: a request that comes from the commit's renames on is kept and told
// by end_stop_deferral, one that came before still ends the program, and the
// signal mask and the handlers are as they were once the deferral ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "support/run_support.h"

namespace {

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
const char stop_text[] = "\nstopped here\n";

// Which stop signals this thread holds back, and which are waiting.
struct stop_signal_state {
  bool blocked[3] = {};
  bool pending[3] = {};
  bool operator==(const stop_signal_state& other) const {
    for (int i = 0; i < 3; ++i)
      if (blocked[i] != other.blocked[i] || pending[i] != other.pending[i]) return false;
    return true;
  }
};

stop_signal_state read_stop_signal_state() {
  stop_signal_state state;
  sigset_t mask, pending;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  sigpending(&pending);
  for (int i = 0; i < 3; ++i) {
    state.blocked[i] = sigismember(&mask, stop_signals[i]) == 1;
    state.pending[i] = sigismember(&pending, stop_signals[i]) == 1;
  }
  return state;
}

// Writes `text` to `name` and puts it in place.
bool commit_text(const std::string& name, const std::string& text) {
  std::FILE* stream = nullptr;
  output_target* target = open_output_target(name.c_str(), &stream);
  if (!target) return false;
  start_output_target(target);
  std::fputs(text.c_str(), stream);
  return commit_output_target(target);
}

// The stop handlers of the program, installed for each test and taken away
// after it, so that the rest of the suite keeps the signals' own actions.
class StopDeferral : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) sigaction(stop_signals[i], nullptr, &previous[i]);
    install_stop_handlers(stop_text);
  }
  void TearDown() override {
    end_stop_deferral();
    for (int i = 0; i < 3; ++i) sigaction(stop_signals[i], &previous[i], nullptr);
  }
  struct sigaction previous[3] {};
  scratch_dir dir;
};

TEST_F(StopDeferral, ARequestAfterTheRenamesIsKeptAndToldOnce) {
  for (int signal_number : stop_signals) {
    SCOPED_TRACE(signal_number);
    const stop_signal_state before = read_stop_signal_state();
    const std::string name = dir.file("out.txt");
    defer_stop_requests();
    ASSERT_TRUE(commit_text(name, "complete\n"));
    // Twice: a second request is the same news.
    raise(signal_number);
    raise(signal_number);
    EXPECT_EQ(read_file(name), "complete\n");
    EXPECT_TRUE(end_stop_deferral());
    EXPECT_FALSE(end_stop_deferral()) << "told twice";
    EXPECT_TRUE(read_stop_signal_state() == before) << "the mask or a waiting signal changed";
  }
}

TEST_F(StopDeferral, NoRequestTellsNothing) {
  defer_stop_requests();
  ASSERT_TRUE(commit_text(dir.file("out.txt"), "complete\n"));
  EXPECT_FALSE(end_stop_deferral());
  // Asked for, no commit made.
  defer_stop_requests();
  EXPECT_FALSE(end_stop_deferral());
  EXPECT_FALSE(end_stop_deferral());
}

// A request before the renames of the commit.
void stop_before_the_renames() {
  defer_stop_requests();
  raise(SIGTERM);
}

// A request once the deferral has ended.
void stop_after_the_deferral(const std::string& name) {
  defer_stop_requests();
  commit_text(name, "complete\n");
  end_stop_deferral();
  raise(SIGTERM);
}

// A request waiting, held back, as the renames begin: it came before them,
// and ends the program once let through.
void stop_waiting_as_the_renames_begin(const std::string& name) {
  sigset_t held, old;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigprocmask(SIG_BLOCK, &held, &old);
  raise(SIGTERM);
  defer_stop_requests();
  commit_text(name, "complete\n");
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Each ends the program as a stop request always does: the handler's
// message and status -1.
TEST_F(StopDeferral, ARequestOutsideTheDeferralEndsTheProgram) {
  const std::string name = dir.file("out.txt");
  EXPECT_EXIT(stop_before_the_renames(), ::testing::ExitedWithCode(255), "stopped here");
  EXPECT_EXIT(stop_after_the_deferral(name), ::testing::ExitedWithCode(255), "stopped here");
  EXPECT_EXIT(stop_waiting_as_the_renames_begin(name), ::testing::ExitedWithCode(255), "stopped here");
}

}  // namespace
