// libFuzzer target: two whole runs of the program on fuzzed files, through
// its command line.
//
// The fuzz input is cut into the data file, the two reference files, a
// rules file and the edits that make a second data file from the first
// (run_model.h tells how). In a fresh folder the first run asks for its
// three names at the console and writes every extra output but the
// comparison: the invalid-value list, the tables, the page and the
// summary. The second runs on the edited data with its names and every
// option on the command line (written in one of several ways), compares
// with the first run's summary and writes the change table, a summary, the
// page, the tables, the listing and the verdict of the rules.
// run_model::check_runs judges both: the exit status and the messages,
// which outputs exist (all or none), every report's Total lines and the
// tables' total rows against the records of its section as counted without
// the program, the listing's rows against the tables' invalid counts, the
// summaries read back, the change table against the comparison of the two
// summaries read back, the verdict's lines and status, and that no other
// file appeared and the input files are unchanged. A failed check prints
// what was wrong and aborts, so that libFuzzer keeps the input.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "run/command_line.h"
#include "run_model.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "\nmorvel-fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void write_whole(const std::string& path, std::string_view content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot create " + path);
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) fail("cannot write " + path);
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) fail("cannot write " + path);
}

std::string read_whole(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path);
  std::string content;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) fail("cannot read " + path);
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return content;
}

// A console stream whose text can be looked at afterwards.
struct captured_stream {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&data, &size);
  std::string text() {
    std::fflush(file);
    return std::string(data, size);
  }
  ~captured_stream() {
    if (file) std::fclose(file);
    std::free(data);
  }
};

std::string scratch_base() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace run_model;
  const fuzz_files in = split_fuzz_input(std::string_view(reinterpret_cast<const char*>(bytes), size));

  std::string folder = scratch_base() + "/morvel-fuzz-XXXXXX";
  if (!mkdtemp(folder.data())) fail("cannot make a scratch folder");
  auto path = [&](const std::string& name) { return folder + "/" + name; };
  write_whole(path(data_name), in.data);
  if (in.have_elements) write_whole(path(elements_name), in.elements);
  if (in.have_counties) write_whole(path(counties_name), in.counties);

  std::map<std::string, std::string> left;  // the folder's files after the last run
  auto run = [&](const std::vector<std::string>& args, const std::string& console) {
    std::vector<const char*> argv = {"morvel-freq"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || chdir(folder.c_str()) != 0) fail("cannot enter the scratch folder");
    // fmemopen refuses an empty buffer.
    std::FILE* console_in = console.empty() ? std::fopen("/dev/null", "r")
                                            : fmemopen(const_cast<char*>(console.data()), console.size(), "r");
    captured_stream out, err;
    if (!console_in || !out.file || !err.file) fail("cannot open the console streams");
    run_outcome outcome;
    outcome.status =
        run_command_line(static_cast<int>(argv.size()), argv.data(), console_in, out.file, err.file) & 0xff;
    std::fclose(console_in);
    if (fchdir(home) != 0) fail("cannot go back to the working folder");
    close(home);
    outcome.out = out.text();
    outcome.err = err.text();
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") outcome.files[name] = read_whole(path(name));
      }
      closedir(d);
    }
    left = outcome.files;
    return outcome;
  };
  auto write = [&](const std::string& name, const std::string& content) { write_whole(path(name), content); };

  std::string problem = check_runs(in, run, write);
  if (!problem.empty()) fail(problem + " (files left in " + folder + ")");

  for (const auto& file : left) unlink(path(file.first).c_str());
  rmdir(folder.c_str());
  return 0;
}
