// libFuzzer target: one whole run of the program on fuzzed files.
//
// The fuzz input is cut into the data file and the two reference files
// (run_model.h tells how), which are written into a fresh folder; the run is
// made there with the three names on its standard input and every extra
// output asked for (the invalid-value list, the tables and the page), and
// check_run then judges what it left: the exit status, the console
// messages, which output files exist, every report's Total lines and the
// tables' total rows against the records of its section as counted without
// the program, the listing's rows against the tables' invalid counts, and
// that no other file appeared and the input files are unchanged. A failed check prints what was wrong
// and aborts, so that libFuzzer keeps the input.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "run/command_line.h"
#include "run/run.h"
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

  int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || chdir(folder.c_str()) != 0) fail("cannot enter the scratch folder");
  std::FILE* console_in = fmemopen(const_cast<char*>(answers), std::strlen(answers), "r");
  captured_stream out, err;
  if (!console_in || !out.file || !err.file) fail("cannot open the console streams");
  run_outcome run;
  run_options options;
  options.invalid_list_name = list_name;
  options.tables_name = tables_name;
  options.overview_name = page_name;
  run.status = run_morvel_with(options, console_in, out.file, err.file);
  std::fclose(console_in);
  if (fchdir(home) != 0) fail("cannot go back to the working folder");
  close(home);

  run.out = out.text();
  run.err = err.text();
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") run.files[name] = read_whole(path(name));
    }
    closedir(d);
  }
  std::string problem = check_run(in, run);
  if (!problem.empty()) fail(problem + " (files left in " + folder + ")");

  for (const auto& file : run.files) unlink(path(file.first).c_str());
  rmdir(folder.c_str());
  return 0;
}
