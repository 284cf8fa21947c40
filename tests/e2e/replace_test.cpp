// How a report replaces what has its name: a regular file is replaced whole
// (its permission bits kept), a symbolic link by way of the file it names,
// and a file that a rename would change in another way is written in place;
// a file that may not be written is refused as a direct open refuses it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/run_support.h"

namespace {

const std::string names = "in.txt fc.txt ad.txt\n";
const std::string earlier = "an earlier report\n";

std::string fc_record() {
  std::string r = blank_record('F');
  put_at(r, 1, "22202409");
  put_at(r, 42, "1");
  return r;
}
std::string ad_record() {
  std::string r = blank_record('A');
  put_at(r, 1, "22202412");
  put_at(r, 28, "2");
  return r;
}
const std::string input = "@\nd\n" + fc_record() + "\n$\nd\n" + ad_record() + "\n";

// The foster care report of an undisturbed run on `input`, without its date.
const std::string& complete_fc() {
  static const std::string report = [] {
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("in.txt"), input);
    EXPECT_EQ(run_program(dir.path, names).status, 0);
    return after_date_line(read_file(dir.file("fc.txt")));
  }();
  return report;
}

struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A folder prepared for a run: the input and reference files.
void prepare(const scratch_dir& dir) {
  write_reference_files(dir.path);
  write_file(dir.file("in.txt"), input);
}

const uid_t nobody = 65534;
bool running_as_root() { return geteuid() == 0; }
bool have_setpriv() { return std::system("command -v setpriv >/dev/null 2>&1") == 0; }
// Shell words that run the program as the user nobody (when the tests run as
// root, who may write anything).
std::string as_nobody() { return "setpriv --reuid=65534 --regid=65534 --clear-groups"; }

TEST(ReportReplacement, AnEarlierReportIsReplacedWholeAndKeepsItsPermissionBits) {
  scratch_dir dir;
  prepare(dir);
  write_file(dir.file("fc.txt"), earlier);
  ASSERT_EQ(chmod(dir.file("fc.txt").c_str(), 0604), 0);
  const struct stat before = status_of(dir.file("fc.txt"));

  program_result r = run_program(dir.path, names);
  ASSERT_EQ(r.status, 0) << r.err;
  const struct stat after = status_of(dir.file("fc.txt"));
  EXPECT_EQ(after_date_line(read_file(dir.file("fc.txt"))), complete_fc());
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  // A new report gets the bits a direct open gives it.
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(status_of(dir.file("ad.txt")).st_mode & 07777, 0666u & ~mask);
}

TEST(ReportReplacement, ASymbolicLinkNameReplacesTheFileItNames) {
  scratch_dir dir;
  prepare(dir);
  ASSERT_EQ(mkdir(dir.file("kept").c_str(), 0755), 0);
  write_file(dir.file("kept/real-fc.txt"), earlier);
  ASSERT_EQ(symlink("kept/real-fc.txt", dir.file("fc.txt").c_str()), 0);
  ASSERT_EQ(symlink("kept/new-ad.txt", dir.file("ad.txt").c_str()), 0);  // names nothing yet
  const ino_t earlier_file = status_of(dir.file("kept/real-fc.txt")).st_ino;

  program_result r = run_program(dir.path, names);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(S_ISLNK(status_of(dir.file("fc.txt")).st_mode));
  EXPECT_TRUE(S_ISLNK(status_of(dir.file("ad.txt")).st_mode));
  EXPECT_EQ(after_date_line(read_file(dir.file("kept/real-fc.txt"))), complete_fc());
  EXPECT_NE(status_of(dir.file("kept/real-fc.txt")).st_ino, earlier_file) << "written in place, not replaced";
  EXPECT_NE(read_file(dir.file("kept/new-ad.txt")), "");
  EXPECT_EQ(list_dir(dir.file("kept")), (std::vector<std::string>{"new-ad.txt", "real-fc.txt"}));
  EXPECT_EQ(list_dir(dir.path),
            (std::vector<std::string>{"ad.txt", "county_names", "elements_race", "fc.txt", "in.txt", "kept"}));
}

TEST(ReportReplacement, NamesARenameWouldChangeAreWrittenInPlace) {
  struct in_place_case {
    const char* what;
    bool needs_root;
    std::function<void(const scratch_dir&)> setup;
    std::string prefix;
    std::string other_name;  // another name of the same file, or empty
  };
  const in_place_case cases[] = {
      {"a file with a second hard link", false,
       [](const scratch_dir& d) { ASSERT_EQ(link(d.file("fc.txt").c_str(), d.file("also.txt").c_str()), 0); },
       "", "also.txt"},
      {"a file of another owner", true,
       [](const scratch_dir& d) {
         ASSERT_EQ(chown(d.file("fc.txt").c_str(), nobody, nobody), 0);
         ASSERT_EQ(chmod(d.file("fc.txt").c_str(), 0666), 0);
       },
       "", ""},
      {"a file in a folder the run may not write to", false,
       [](const scratch_dir& d) {
         write_file(d.file("ad.txt"), earlier);
         if (running_as_root()) {
           // nobody owns the reports, root the folder
           ASSERT_EQ(chown(d.file("fc.txt").c_str(), nobody, nobody), 0);
           ASSERT_EQ(chown(d.file("ad.txt").c_str(), nobody, nobody), 0);
           ASSERT_EQ(chmod(d.path.c_str(), 0755), 0);
         } else {
           ASSERT_EQ(chmod(d.path.c_str(), 0555), 0);
         }
       },
       running_as_root() ? as_nobody() : "", ""},
  };
  for (const in_place_case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !running_as_root()) {
      std::printf("skipped (needs root): %s\n", c.what);
      continue;
    }
    if (running_as_root() && !c.prefix.empty() && !have_setpriv()) {
      std::printf("skipped (no setpriv): %s\n", c.what);
      continue;
    }
    scratch_dir dir;
    prepare(dir);
    write_file(dir.file("fc.txt"), earlier);
    c.setup(dir);
    const struct stat before = status_of(dir.file("fc.txt"));
    const auto entries = list_dir(dir.path);

    program_result r = run_program(dir.path, names, c.prefix);
    chmod(dir.path.c_str(), 0755);
    ASSERT_EQ(r.status, 0) << r.err;
    const struct stat after = status_of(dir.file("fc.txt"));
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after_date_line(read_file(dir.file("fc.txt"))), complete_fc());
    if (!c.other_name.empty()) {
      EXPECT_EQ(read_file(dir.file(c.other_name)), read_file(dir.file("fc.txt")));
    }
    auto now = list_dir(dir.path);
    now.erase(std::remove(now.begin(), now.end(), "ad.txt"), now.end());
    auto was = entries;
    was.erase(std::remove(was.begin(), was.end(), "ad.txt"), was.end());
    EXPECT_EQ(now, was) << "the run left a file";
  }
}

skip_reason find_setpriv_skip_reason() {
  if (running_as_root() && !have_setpriv()) return {"SkippedAsRootWithoutSetpriv", "running as root without setpriv"};
  return {"Runs", ""};
}

class ReadOnlyReport : public ::testing::TestWithParam<skip_reason> {};

TEST_P(ReadOnlyReport, IsRefusedAndKept) {
  const skip_reason skip = find_setpriv_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  scratch_dir dir;
  prepare(dir);
  write_file(dir.file("fc.txt"), earlier);
  ASSERT_EQ(chmod(dir.file("fc.txt").c_str(), 0444), 0);
  // The folder may be written: a rename could replace the file, a direct
  // open cannot.
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  if (running_as_root()) {
    ASSERT_EQ(chown(dir.file("fc.txt").c_str(), nobody, nobody), 0);
  }
  const struct stat before = status_of(dir.file("fc.txt"));

  program_result r = run_program(dir.path, names, running_as_root() ? as_nobody() : "");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nUnable to open Foster Care report file fc.txt.\nTerminating program.\n");
  EXPECT_EQ(read_file(dir.file("fc.txt")), earlier);
  EXPECT_EQ(status_of(dir.file("fc.txt")).st_ino, before.st_ino);
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"county_names", "elements_race", "fc.txt", "in.txt"}));
}

INSTANTIATE_TEST_SUITE_P(, ReadOnlyReport, ::testing::Values(find_setpriv_skip_reason()), skip_reason_name());

class InPlaceTablesAndPage : public ::testing::TestWithParam<skip_reason> {};

// Tables and a page in a folder the run may not write to are written in
// place: a run that fails or is stopped before it writes them leaves them as
// they were, and one that succeeds writes them through the same file.
TEST_P(InPlaceTablesAndPage, KeepWhatTheyHeldUntilWritten) {
  const skip_reason skip = find_setpriv_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  const std::vector<std::string> outputs = {"tables.csv", "page.html"};
  std::string complete_tables;
  {
    scratch_dir dir;
    prepare(dir);
    ASSERT_EQ(run_program(dir.path, names, "", "--tables tables.csv").status, 0);
    complete_tables = read_file(dir.file("tables.csv"));
  }
  struct in_place_run {
    const char* what;
    std::string faults;  // for the preloaded fault library, or empty
    std::string names;
    std::function<void(const scratch_dir&)> setup;
    int status;
    std::string err;
  };
  const in_place_run runs[] = {
      {"a reference file is missing", "", "in.txt out/fc.txt out/ad.txt\n",
       [](const scratch_dir& d) { ASSERT_EQ(unlink(d.file("county_names").c_str()), 0); }, 255,
       ""},
      {"the foster care report cannot be opened", "", "in.txt nodir/fc.txt out/ad.txt\n", [](const scratch_dir&) {},
       255, "\nUnable to open Foster Care report file nodir/fc.txt.\nTerminating program.\n"},
      {"SIGTERM as the foster care report is written", "signal=15:0", "in.txt out/fc.txt out/ad.txt\n",
       [](const scratch_dir&) {}, 255, "\nTerminating program.\n"},
      {"the run succeeds", "", "in.txt out/fc.txt out/ad.txt\n", [](const scratch_dir&) {}, 0, ""},
  };
  for (const in_place_run& run : runs) {
    SCOPED_TRACE(run.what);
    scratch_dir dir;
    prepare(dir);
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.file("out").c_str(), 0777), 0);  // for the reports
    for (const std::string& name : outputs) {
      write_file(dir.file(name), earlier);
      ASSERT_EQ(chmod(dir.file(name).c_str(), 0666), 0);
    }
    run.setup(dir);
    if (running_as_root()) {
      // nobody owns the outputs, root the folder
      for (const std::string& name : outputs) ASSERT_EQ(chown(dir.file(name).c_str(), nobody, nobody), 0);
      ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    } else {
      ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    }
    const ino_t tables_file = status_of(dir.file("tables.csv")).st_ino;
    const ino_t page_file = status_of(dir.file("page.html")).st_ino;
    std::string prefix = running_as_root() ? as_nobody() + " env" : "env";
    if (!run.faults.empty()) prefix += " " + with_faults(run.faults);

    program_result r = run_program(dir.path, run.names, prefix, "--tables tables.csv --overview page.html");
    chmod(dir.path.c_str(), 0755);
    EXPECT_EQ(r.status, run.status);
    EXPECT_EQ(r.err, run.err);
    EXPECT_EQ(status_of(dir.file("tables.csv")).st_ino, tables_file) << "replaced, not written in place";
    EXPECT_EQ(status_of(dir.file("page.html")).st_ino, page_file) << "replaced, not written in place";
    if (run.status == 0) {
      EXPECT_TRUE(read_file(dir.file("tables.csv")) == complete_tables) << "tables.csv is not complete";
      EXPECT_EQ(read_file(dir.file("page.html")).rfind("<!DOCTYPE html>", 0), 0u);
    } else {
      EXPECT_EQ(read_file(dir.file("tables.csv")), earlier);
      EXPECT_EQ(read_file(dir.file("page.html")), earlier);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, InPlaceTablesAndPage, ::testing::Values(find_setpriv_skip_reason()), skip_reason_name());

}  // namespace
