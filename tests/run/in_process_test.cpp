// Runs made one after another in one process: each starts from state of
// its own, so what an earlier run read, counted or opened never shows in a
// later one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/command_line.h"
#include "support/run_support.h"

namespace {

struct in_process_result {
  std::string out;
  std::string err;
  int status = 0;
};

std::string read_stream(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

// The whole program, called in this process with the given arguments.
in_process_result run_here(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"morvel-freq"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  in_process_result r;
  r.status = run_command_line(static_cast<int>(argv.size()), argv.data(), in, out, err);
  r.out = read_stream(out);
  r.err = read_stream(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return r;
}

// A report without its first line, which holds the minute of the run.
std::string without_date(const std::string& report) {
  size_t end = report.find('\n');
  return end == std::string::npos ? report : report.substr(end);
}

using InProcess = scratch_folder_fixture;

std::vector<std::string> outputs_of(const std::string& tag) {
  return {tag + "-fc.txt", tag + "-ad.txt", tag + "-list.csv", tag + "-tables.csv"};
}

std::vector<std::string> arguments_for(const std::string& input, const std::string& tag) {
  std::vector<std::string> names = outputs_of(tag);
  return {"--invalid-list", names[2], "--tables", names[3], "--overview", tag + ".html", "--summary",
          tag + ".json", input, names[0], names[1]};
}

TEST_F(InProcess, ASecondRunStartsFromNothingTheFirstLeft) {
  // A: both sections, state 22, an invalid sex code, a county with a name,
  // an invalid amount. B: a foster care section with no records (its header
  // shows no state of its own), then adoption records of state 06.
  std::string fc = blank_record('F');
  put_at(fc, 1, "22202409");
  put_at(fc, 9, "22001");
  put_at(fc, 42, "9");
  std::string ad = blank_record('A');
  put_at(ad, 1, "22202412");
  put_at(ad, 105, "-1234");
  write_file("a.txt", "@FC\ndropped\n" + fc + "\n" + fc + "\n$AD\ndropped\n" + ad + "\n#\n");
  std::string other = blank_record('A');
  put_at(other, 1, "06202312");
  put_at(other, 28, "2");
  write_file("b.txt", "@FC\ndropped\n$AD\ndropped\n" + other + "\n" + other + "\n#\n");

  in_process_result first = run_here(arguments_for("a.txt", "a1"));
  ASSERT_EQ(first.status, 0) << first.err;
  in_process_result second = run_here(arguments_for("b.txt", "b1"));
  ASSERT_EQ(second.status, 0) << second.err;
  in_process_result third = run_here(arguments_for("a.txt", "a2"));
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.out, first.out);

  // The same input gives the same files, whatever ran before it.
  std::vector<std::string> a1 = outputs_of("a1"), a2 = outputs_of("a2");
  for (size_t i = 0; i < a1.size(); ++i) {
    std::string before = read_file(a1[i]), after = read_file(a2[i]);
    if (i < 2) {
      before = without_date(before);
      after = without_date(after);
    }
    EXPECT_EQ(after, before) << a2[i];
  }

  // B in this process after A equals B in a process of its own.
  program_result alone = run_program_args(dir.path, arguments_for("b.txt", "b2"));
  ASSERT_EQ(alone.status, 0) << alone.err;
  std::vector<std::string> b1 = outputs_of("b1"), b2 = outputs_of("b2");
  for (size_t i = 0; i < b1.size(); ++i) {
    std::string here = read_file(b1[i]), apart = read_file(b2[i]);
    if (i < 2) {
      here = without_date(here);
      apart = without_date(apart);
    }
    EXPECT_EQ(here, apart) << b1[i];
  }
  EXPECT_NE(read_file("b1-fc.txt").find("State: \n"), std::string::npos) << "the first run's state leaked";
}

// The threads of this process.
int count_threads() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
  }
  return count;
}

// What SIGBUS does in this process.
void (*bus_handler())(int) {
  struct sigaction now {};
  sigaction(SIGBUS, nullptr, &now);
  return now.sa_handler;
}

// The stop signals this thread holds back and those waiting, one bit each.
unsigned read_stop_signals() {
  sigset_t mask, pending;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  sigpending(&pending);
  unsigned bits = 0, bit = 1;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigismember(&mask, signal_number) == 1) bits |= bit;
    if (sigismember(&pending, signal_number) == 1) bits |= bit << 3;
    bit <<= 1;
  }
  return bits;
}

// A run reads its input through a memory map with a SIGBUS handler,
// digests it on a thread of its own and syncs a large listing on another:
// whether it succeeds or fails, and where, none is left behind.
TEST_F(InProcess, NoHandlerOrThreadOutlivesARun) {
  std::string fc = blank_record('F');
  put_at(fc, 1, "22202409");
  std::string records;
  while (records.size() < 5000000) records += fc + "\n";
  write_file("in.txt", "@FC\ndropped\n" + records + "$AD\ndropped\n#\n");
  write_file("none.txt", records);
  // Every code, date and value invalid: a listing large enough to be synced
  // to the disk on the way, on a thread of its own.
  std::string invalid;
  for (int i = 0; i < 6000; ++i) invalid += "22202409" + std::string(189, 'X') + "\n";
  write_file("invalid.txt", "@FC\ndropped\n" + invalid + "$AD\ndropped\n#\n");
  struct run_case {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  const run_case cases[] = {
      {"a run that succeeds", {"--summary", "s.json", "in.txt", "fc.txt", "ad.txt"}, 0},
      {"a run without a summary", {"in.txt", "fc.txt", "ad.txt"}, 0},
      {"an output that fails at the end", {"--summary", "s.json", "--tables", "/dev/full", "in.txt", "fc.txt", "ad.txt"}, -1},
      {"an input without markers, read to its end", {"--summary", "s.json", "none.txt", "fc.txt", "ad.txt"}, -1},
      {"a summary that may not be written over the input", {"--summary", "in.txt", "in.txt", "fc.txt", "ad.txt"}, -1},
      {"a large listing", {"--invalid-list", "list.csv", "invalid.txt", "fc.txt", "ad.txt"}, 0},
      {"a large listing, an output that fails at the end",
       {"--invalid-list", "list.csv", "--tables", "/dev/full", "invalid.txt", "fc.txt", "ad.txt"}, -1},
  };
  const int threads = count_threads();
  const auto handler = bus_handler();
  const unsigned stop_signals = read_stop_signals();
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    in_process_result r = run_here(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(count_threads(), threads);
    EXPECT_TRUE(bus_handler() == handler) << "the SIGBUS handler stayed";
    EXPECT_EQ(read_stop_signals(), stop_signals) << "a stop signal is held back or waiting";
  }
}

// Runs, then a stop request, with the program's stop handlers: the request
// ends the program, as it would before the run.
void run_then_stop(const std::vector<std::string>& args) {
  install_stop_handlers("\nTerminating program.\n");
  run_here(args);
  raise(SIGTERM);
}

// Stop requests are deferred through a run's last commit, to the end of the
// run, and no further: whether the run succeeds or fails, and whether its
// last commit is a report's or the extra outputs', a request after it ends
// the program. Each in a process of its own, so that the handlers stay there.
TEST_F(InProcess, NoStopDeferralOutlivesARun) {
  std::string fc = blank_record('F');
  put_at(fc, 1, "22202409");
  write_file("in.txt", "@FC\ndropped\n" + fc + "\n$AD\ndropped\n#\n");
  const std::vector<std::string> runs[] = {
      {"in.txt", "fc.txt", "ad.txt"},
      {"--tables", "t.csv", "--summary", "s.json", "in.txt", "fc.txt", "ad.txt"},
      {"--tables", "/dev/full", "in.txt", "fc.txt", "ad.txt"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0]);
    EXPECT_EXIT(run_then_stop(args), ::testing::ExitedWithCode(255), "Terminating program");
  }
}

}  // namespace
