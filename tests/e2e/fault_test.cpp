// Runs of the built program that go wrong on purpose: files that cannot be
// read or written, report names that would overwrite a file the run needs,
// missing reference files, a console cut short, memory running out. Each
// run must end with its own message and status and leave every file it was
// not asked to write exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "../../fuzz/rules_model.h"
#include "../../fuzz/run_model.h"
#include "../../fuzz/summary_model.h"
#include "support/run_support.h"

namespace {

using namespace std::string_literals;

const std::string prompts =
    "\n\n\n Enter Input File Name       :  "
    "\n Enter Name of the output File for Foster Care :  "
    "\n Enter Name of the output File for Adoption    :  "
    "\n\n\n      Processing File...............";

std::string open_input_failure(const std::string& name) {
  return "\nUnable to open Input file " + name + ".\nTerminating program.\n";
}
std::string open_report_failure(const std::string& report, const std::string& name) {
  return "\nUnable to open " + report + " report file " + name + ".\nTerminating program.\n";
}
std::string write_report_failure(const std::string& report, const std::string& name) {
  return "\nUnable to write " + report + " report file " + name + ".\nTerminating program.\n";
}
// What a run writes last when a stop request came once every output was in
// place.
const char late_stop_note[] = "\nA stop request came after every output was in place; nothing was lost.\n";

// Two foster care records and one adoption record; no record sets two race
// flags, so the reports have no race summary.
std::string fault_input() {
  std::string f1 = blank_record('F'), f2 = blank_record('F'), a1 = blank_record('A');
  put_at(f1, 1, "22202409");
  put_at(f1, 9, "22001");
  put_at(f1, 42, "1");
  put_at(f2, 1, "22202409");
  put_at(f2, 42, "2");
  put_at(f2, 43, "000010");
  put_at(a1, 1, "22202409");
  put_at(a1, 21, "1");
  return "@FOSTER CARE\ndropped\n" + f1 + "\n" + f2 + "\n$ADOPTION\ndropped\n" + a1 + "\n#END\n";
}

// The reports of an undisturbed run on fault_input(), after their date
// lines, and their whole sizes.
struct complete_reports {
  std::string fc, ad;
  size_t fc_size = 0, ad_size = 0;
};
const complete_reports& undisturbed() {
  static const complete_reports reports = [] {
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), fault_input());
    program_result r = run_program(dir.path, "input.txt fc.txt ad.txt\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string fc = read_file(dir.file("fc.txt")), ad = read_file(dir.file("ad.txt"));
    EXPECT_EQ(run_model::totals_problem(fc, "fc.txt", 2, run_model::fc_element_sections), "");
    EXPECT_EQ(run_model::totals_problem(ad, "ad.txt", 1, run_model::ad_element_sections), "");
    return complete_reports{after_date_line(fc), after_date_line(ad), fc.size(), ad.size()};
  }();
  return reports;
}

// Every entry of a folder: a file's content, or a mark for a folder or a
// symbolic link (whose target is checked under its own name).
std::map<std::string, std::string> folder_state(const std::string& dir) {
  std::map<std::string, std::string> state;
  for (const std::string& name : list_dir(dir)) {
    struct stat st;
    std::string path = dir + "/" + name;
    char target[4096];
    ssize_t n;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      state[name] = "<folder>";
    else if (S_ISLNK(st.st_mode) && (n = readlink(path.c_str(), target, sizeof target)) >= 0)
      state[name] = "<link to " + std::string(target, static_cast<size_t>(n)) + ">";
    else
      state[name] = read_file(path);
  }
  return state;
}

// What a run leaves under a report's name: the complete report, or what was
// there before (nothing, or an earlier report).
enum class report_is { as_before, complete };

struct fault_case {
  const char* what;
  std::string answers;
  std::function<void(const std::string& dir)> setup;
  std::string redirect;  // shell redirections after the program's own
  int status;
  std::string out, err;  // the whole standard output and error
  report_is fc = report_is::as_before, ad = report_is::as_before;
};

void make_folder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }
void remove_file(const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0) << path; }
void folder_in_place_of(const std::string& path) {
  remove_file(path);
  make_folder(path);
}

const std::string names = "input.txt fc.txt ad.txt\n";
const std::string earlier_fc = "an earlier foster care report\n";
const std::string earlier_ad = "an earlier adoption report\n";

// A text as the runs compare it: an overview page without its run date.
std::string without_run_date(const std::string& text) {
  return std::regex_replace(text, std::regex("<dt>Run date</dt><dd>[^<]*</dd>"), "");
}

// The folder holds what it held before, but for the reports named fc.txt and
// ad.txt that the run completed and the files of `written` (name and text,
// a page without its run date): nothing changed, nothing made, nothing lost,
// no temporary file left.
void expect_folder_after(const std::string& dir, std::map<std::string, std::string> before,
                         report_is fc, report_is ad, const complete_reports& complete,
                         const std::map<std::string, std::string>& written = {}) {
  auto after = folder_state(dir);
  for (const auto& [name, text] : written) {
    auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << name << " was not written";
      continue;
    }
    EXPECT_EQ(without_run_date(found->second), text) << name;
    after.erase(found);
    before.erase(name);
  }
  const struct {
    const char* name;
    report_is expected;
    const std::string& complete_text;
  } reports[] = {{"fc.txt", fc, complete.fc}, {"ad.txt", ad, complete.ad}};
  for (const auto& report : reports) {
    if (report.expected != report_is::complete) continue;
    auto found = after.find(report.name);
    if (found == after.end()) {
      ADD_FAILURE() << report.name << " was not written";
      continue;
    }
    EXPECT_EQ(after_date_line(found->second), report.complete_text) << report.name;
    after.erase(found);
    before.erase(report.name);
  }
  EXPECT_EQ(after, before);
}
auto nothing = [](const std::string&) {};

TEST(Faults, EachEndsWithItsMessageAndLeavesOtherFilesAlone) {
  const std::string fc_fail = "Foster Care", ad_fail = "Adoption";
  const fault_case cases[] = {
      // The input data file.
      {"input is a folder", "sub fc.txt ad.txt\n", [](auto d) { make_folder(d + "/sub"); }, "", 255,
       prompts, open_input_failure("sub")},
      {"input opens but cannot be read", "/proc/self/mem fc.txt ad.txt\n", nothing, "", 255, prompts,
       open_input_failure("/proc/self/mem")},
      {"input does not exist", "nothere.txt fc.txt ad.txt\n", nothing, "", 255, prompts,
       open_input_failure("nothere.txt")},
      // A report named as a file the run reads or has written.
      {"foster care report is the input", "input.txt input.txt ad.txt\n", nothing, "", 255, prompts,
       open_report_failure(fc_fail, "input.txt")},
      {"foster care report is ./input", "input.txt ./input.txt ad.txt\n", nothing, "", 255, prompts,
       open_report_failure(fc_fail, "./input.txt")},
      {"foster care report is a hard link to the input", "input.txt other.txt ad.txt\n",
       [](auto d) { ASSERT_EQ(link((d + "/input.txt").c_str(), (d + "/other.txt").c_str()), 0); }, "",
       255, prompts, open_report_failure(fc_fail, "other.txt")},
      {"foster care report is a symbolic link to the input", "input.txt lnk ad.txt\n",
       [](auto d) { ASSERT_EQ(symlink("input.txt", (d + "/lnk").c_str()), 0); }, "", 255, prompts,
       open_report_failure(fc_fail, "lnk")},
      {"foster care report is elements_race", "input.txt elements_race ad.txt\n", nothing, "", 255,
       prompts, open_report_failure(fc_fail, "elements_race")},
      {"foster care report is ./elements_race", "input.txt ./elements_race ad.txt\n", nothing, "", 255,
       prompts, open_report_failure(fc_fail, "./elements_race")},
      {"foster care report is ./county_names", "input.txt ./county_names ad.txt\n", nothing, "", 255,
       prompts, open_report_failure(fc_fail, "./county_names")},
      {"foster care report is sub/../elements_race", "input.txt sub/../elements_race ad.txt\n",
       [](auto d) { make_folder(d + "/sub"); }, "", 255, prompts,
       open_report_failure(fc_fail, "sub/../elements_race")},
      {"foster care report is elements_race, not there yet", "input.txt elements_race ad.txt\n",
       [](auto d) { remove_file(d + "/elements_race"); }, "", 255, prompts,
       open_report_failure(fc_fail, "elements_race")},
      {"foster care report is ./elements_race, not there yet", "input.txt ./elements_race ad.txt\n",
       [](auto d) { remove_file(d + "/elements_race"); }, "", 255, prompts,
       open_report_failure(fc_fail, "./elements_race")},
      {"foster care report is ./county_names, not there yet", "input.txt ./county_names ad.txt\n",
       [](auto d) { remove_file(d + "/county_names"); }, "", 255, prompts,
       open_report_failure(fc_fail, "./county_names")},
      {"adoption report is the foster care report", "input.txt fc.txt fc.txt\n", nothing, "", 255,
       prompts, open_report_failure(ad_fail, "fc.txt"), report_is::complete},
      {"adoption report is ./fc.txt", "input.txt fc.txt ./fc.txt\n", nothing, "", 255, prompts,
       open_report_failure(ad_fail, "./fc.txt"), report_is::complete},
      {"adoption report is ./input", "input.txt fc.txt ./input.txt\n", nothing, "", 255, prompts,
       open_report_failure(ad_fail, "./input.txt"), report_is::complete},
      {"adoption report is a symbolic link to county_names", "input.txt fc.txt lnk\n",
       [](auto d) { ASSERT_EQ(symlink("county_names", (d + "/lnk").c_str()), 0); }, "", 255, prompts,
       open_report_failure(ad_fail, "lnk"), report_is::complete},
      {"adoption report is elements_race", "input.txt fc.txt elements_race\n", nothing, "", 255,
       prompts, open_report_failure(ad_fail, "elements_race"), report_is::complete},
      // Reference files missing or unreadable: the message goes to standard
      // output, and the report that had begun is not put in place.
      {"no elements_race", names, [](auto d) { remove_file(d + "/elements_race"); }, "", 255,
       prompts + open_input_failure("elements_race"), ""},
      {"no county_names", names, [](auto d) { remove_file(d + "/county_names"); }, "", 255,
       prompts + open_input_failure("county_names"), ""},
      {"elements_race is a folder", names, [](auto d) { folder_in_place_of(d + "/elements_race"); },
       "", 255, prompts + open_input_failure("elements_race"), ""},
      {"county_names is a folder", names, [](auto d) { folder_in_place_of(d + "/county_names"); }, "",
       255, prompts + open_input_failure("county_names"), ""},
      // Standard input ending early or closed: the missing names are empty.
      {"no word typed", "", nothing, "", 255, prompts, open_input_failure("")},
      {"one word typed", "input.txt", nothing, "", 255, prompts, open_report_failure(fc_fail, "")},
      {"two words typed", "input.txt\nfc.txt", nothing, "", 255, prompts,
       open_report_failure(ad_fail, ""), report_is::complete},
      {"standard input closed", names, nothing, "<&-", 255, prompts, open_input_failure("")},
      // Console streams closed at start: a report never takes their place.
      {"standard output closed", names, nothing, ">&-", 0, "", "", report_is::complete,
       report_is::complete},
      {"standard error closed", names, nothing, "2>&-", 0, prompts, "", report_is::complete,
       report_is::complete},
      {"standard output closed, no elements_race", names,
       [](auto d) { remove_file(d + "/elements_race"); }, ">&-", 255, "", ""},
      {"standard error closed, adoption report is the first", "input.txt fc.txt fc.txt\n", nothing,
       "2>&-", 255, prompts, "", report_is::complete},
      // Reports that cannot be written or created.
      {"foster care report on a full disk", "input.txt /dev/full ad.txt\n", nothing, "", 255, prompts,
       write_report_failure(fc_fail, "/dev/full")},
      {"adoption report on a full disk", "input.txt fc.txt /dev/full\n", nothing, "", 255, prompts,
       write_report_failure(ad_fail, "/dev/full"), report_is::complete},
      {"foster care report in a missing folder", "input.txt nodir/fc.txt ad.txt\n", nothing, "", 255,
       prompts, open_report_failure(fc_fail, "nodir/fc.txt")},
      {"adoption report in a missing folder", "input.txt fc.txt nodir/ad.txt\n", nothing, "", 255,
       prompts, open_report_failure(ad_fail, "nodir/ad.txt"), report_is::complete},
      {"foster care report is a folder", "input.txt sub ad.txt\n", [](auto d) { make_folder(d + "/sub"); },
       "", 255, prompts, open_report_failure(fc_fail, "sub")},
      {"foster care report is the null device", "input.txt /dev/null ad.txt\n", nothing, "", 0, prompts,
       "", report_is::as_before, report_is::complete},
      // A typed answer ends at its first NUL byte, for every purpose.
      {"names with NUL bytes", "input.txt\0x fc.txt\0.old ad.txt\0\0\n"s, nothing, "", 0, prompts, "",
       report_is::complete, report_is::complete},
      {"input name with a NUL byte, not there", "nothere\0.txt fc.txt ad.txt\n"s, nothing, "", 255,
       prompts, open_input_failure("nothere")},
      {"report name with a NUL byte, in a missing folder", "input.txt nodir/fc.txt\0/x ad.txt\n"s,
       nothing, "", 255, prompts, open_report_failure(fc_fail, "nodir/fc.txt")},
  };

  const complete_reports& complete = undisturbed();
  for (const fault_case& c : cases) {
    // Each run is made in a folder without reports and in one that holds
    // reports of an earlier run.
    for (bool earlier_reports : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (earlier_reports ? ", earlier reports there" : ""));
      scratch_dir dir;
      write_reference_files(dir.path);
      write_file(dir.file("input.txt"), fault_input());
      if (earlier_reports) {
        write_file(dir.file("fc.txt"), earlier_fc);
        write_file(dir.file("ad.txt"), earlier_ad);
      }
      c.setup(dir.path);
      auto before = folder_state(dir.path);

      program_result r = run_program(dir.path, c.answers, "", c.redirect);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      expect_folder_after(dir.path, before, c.fc, c.ad, complete);
    }
  }
}

skip_reason find_memory_skip_reason() {
  if (MORVEL_WITH_ASAN)
    return {"SkippedUnderAddressSanitizer", "a lowered address-space limit does not work under AddressSanitizer"};
  return {"Runs", ""};
}

class MemoryExhaustion : public ::testing::TestWithParam<skip_reason> {};

TEST_P(MemoryExhaustion, StopsWithItsMessageAndLeavesNoReport) {
  const skip_reason skip = find_memory_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  // A million records, each with a different impossible date in five date
  // fields: five million distinct texts to keep, far beyond 60 MB.
  std::string data = "@FOSTER CARE\ndropped\n";
  const int records = 1000000;
  data.reserve(static_cast<size_t>(records) * 84 + 64);
  std::string line = blank_record('F').substr(0, 83) + "\n";
  for (int i = 0; i < records; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "9%07d", i);
    for (int column : {26, 34, 58, 68, 76}) put_at(line, column, date);
    data += line;
  }
  scratch_dir data_dir;
  write_file(data_dir.file("input.txt"), data);
  data.clear();

  // With an unnamed temporary file in a folder without reports, and with a
  // named one beside an earlier report.
  for (bool named_temporary : {false, true}) {
    SCOPED_TRACE(named_temporary ? "named temporary file, earlier report there" : "unnamed temporary file");
    scratch_dir dir;
    write_reference_files(dir.path);
    ASSERT_EQ(link(data_dir.file("input.txt").c_str(), dir.file("input.txt").c_str()), 0);
    if (named_temporary) write_file(dir.file("fc.txt"), earlier_fc);
    auto before = folder_state(dir.path);

    program_result r = run_program(dir.path, names, "ulimit -v 60000; " + (named_temporary ? with_faults("no_tmpfile") : ""));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, prompts + "\n       Insufficient memory !!!\n" + "\n       Terminating program.\n");
    EXPECT_EQ(r.err, "");
    // The input is compared on its own, so that a failure does not print it.
    auto after = folder_state(dir.path);
    EXPECT_TRUE(after["input.txt"] == before["input.txt"]) << "input.txt changed";
    after.erase("input.txt");
    before.erase("input.txt");
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(, MemoryExhaustion, ::testing::Values(find_memory_skip_reason()), skip_reason_name());

// Faults the system gives only now and then, and stop requests, while a
// run reads its input and writes its reports: each run ends with its message
// and leaves the folder as it was but for the reports it completed.
TEST(Faults, InjectedFailuresLeaveOnlyCompletedReports) {
  const complete_reports& complete = undisturbed();
  const std::string input = fault_input();
  // Bytes of the input up to the first foster care record, and up to the
  // adoption record: a read that fails there fails in the pass of that section.
  const std::string in_fc = std::to_string(input.find("dropped\n") + 8 + 20);
  const std::string in_ad = std::to_string(input.find("$ADOPTION\ndropped\n") + 19 + 20);
  const std::string fc_written = std::to_string(complete.fc_size);
  const std::string stop = "\nTerminating program.\n";
  const std::string read_failure = open_input_failure("input.txt");
  const std::string write_failure = write_report_failure("Foster Care", "fc.txt");
  const std::string ad_write_failure = write_report_failure("Adoption", "ad.txt");
  struct injected_case {
    const char* what;
    std::string faults;
    std::string prefix;  // shell words before the program
    int status;
    std::string err;
    report_is fc, ad;
  };
  const injected_case cases[] = {
      {"input read fails in the foster care section", "read_fails=input.txt:" + in_fc, "", 255,
       read_failure, report_is::as_before, report_is::as_before},
      {"input read fails in the adoption section", "read_fails=input.txt:" + in_ad, "", 255, read_failure,
       report_is::complete, report_is::as_before},
      {"disk full while the foster care report is written", "write_fails=100", "", 255, write_failure,
       report_is::as_before, report_is::as_before},
      {"disk full while the adoption report is written", "write_fails=" + fc_written, "", 255,
       ad_write_failure, report_is::complete, report_is::as_before},
      {"sync fails", "fsync_fails", "", 255, write_failure, report_is::as_before, report_is::as_before},
      {"rename fails", "rename_fails", "", 255, write_failure, report_is::as_before, report_is::as_before},
      {"SIGTERM while the foster care report is written", "signal=15:0", "", 255, stop,
       report_is::as_before, report_is::as_before},
      {"SIGINT while the foster care report is written", "signal=2:0", "", 255, stop, report_is::as_before,
       report_is::as_before},
      {"SIGHUP while the adoption report is written", "signal=1:" + fc_written, "", 255, stop,
       report_is::complete, report_is::as_before},
      {"SIGTERM as the foster care report's sync returns", "signal_after=15:fsync:1", "", 255, stop,
       report_is::as_before, report_is::as_before},
      {"SIGHUP ignored from the start", "signal=1:0", "trap '' HUP;", 0, "", report_is::complete,
       report_is::complete},
  };
  // The invalid-value list of an undisturbed run; it is put in place only by
  // a run that succeeds.
  const std::string listing = " --invalid-list list.csv";
  std::string complete_list;
  {
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), input);
    ASSERT_EQ(run_program(dir.path, names, "", listing).status, 0);
    complete_list = read_file(dir.file("list.csv"));
  }
  for (const injected_case& c : cases) {
    for (bool named_temporary : {false, true}) {
      // Once in a folder without reports, once where earlier reports and an
      // earlier list are, with the list asked for.
      for (bool earlier_files : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (named_temporary ? ", named temporary file" : "") +
                     (earlier_files ? ", earlier reports and list there" : ""));
        scratch_dir dir;
        write_reference_files(dir.path);
        write_file(dir.file("input.txt"), input);
        if (earlier_files) {
          write_file(dir.file("fc.txt"), earlier_fc);
          write_file(dir.file("ad.txt"), earlier_ad);
          write_file(dir.file("list.csv"), "an earlier list\n");
        }
        auto before = folder_state(dir.path);
        std::string faults = c.faults + (named_temporary ? ",no_tmpfile" : "");
        program_result r = run_program(dir.path, names, c.prefix + with_faults(faults), earlier_files ? listing : "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, prompts);
        EXPECT_EQ(r.err, c.err);
        std::map<std::string, std::string> written;
        if (earlier_files && c.status == 0) written["list.csv"] = complete_list;
        expect_folder_after(dir.path, before, c.fc, c.ad, complete, written);
      }
    }
  }
}

TEST(Faults, LinkingTheUnnamedTemporaryFileFails) {
  const complete_reports& complete = undisturbed();
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), fault_input());
  write_file(dir.file("fc.txt"), earlier_fc);
  auto before = folder_state(dir.path);
  program_result r = run_program(dir.path, names, with_faults("link_fails"));
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, write_report_failure("Foster Care", "fc.txt"));
  expect_folder_after(dir.path, before, report_is::as_before, report_is::as_before, complete);
}

// A file that shrinks while the run reads it: the pages it lost can no
// longer be read through the run's memory map of the file. The run ends as
// on a read error and puts nothing in place. The sections span several
// 2 MB windows: foster care records to past 3 MB, adoption records to past
// 5 MB; the file is cut as a window is mapped, so that the run meets the
// lost pages in that window.
TEST(Faults, InputShrinkingWhileReadEndsAsAReadError) {
  std::string input = "@FOSTER CARE\ndropped\n";
  for (int i = 0; input.size() < 3200000; ++i) {
    std::string f = blank_record('F');
    put_at(f, 1, "22202409");
    put_at(f, 42, std::to_string(1 + i % 3));
    input += f + "\n";
  }
  const size_t adoption_at = input.size();
  input += "$ADOPTION\ndropped\n";
  while (input.size() < 5300000) {
    std::string a = blank_record('A');
    put_at(a, 1, "22202409");
    input += a + "\n";
  }
  input += "#END\n";
  ASSERT_GT(adoption_at, 3u << 20);
  // The reports of an undisturbed run.
  complete_reports complete;
  {
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), input);
    ASSERT_EQ(run_program(dir.path, names).status, 0);
    std::string fc = read_file(dir.file("fc.txt"));
    complete.fc = after_date_line(fc);
    complete.ad = after_date_line(read_file(dir.file("ad.txt")));
  }
  struct shrink_case {
    const char* what;
    std::string faults;
    report_is fc;
  };
  const shrink_case cases[] = {
      {"to nothing as the first window is mapped", "shrink=input.txt:1:0", report_is::as_before},
      {"inside the first window as it is mapped", "shrink=input.txt:1:1000000", report_is::as_before},
      {"inside the second window, in the foster care section", "shrink=input.txt:2:3000000", report_is::as_before},
      {"to the end of the first window as the second is mapped", "shrink=input.txt:2:2097152", report_is::as_before},
      {"inside the third window, in the adoption section", "shrink=input.txt:3:4500000", report_is::complete},
  };
  for (const shrink_case& c : cases) {
    // With the extra outputs asked for, whose earlier files stay, and with
    // the summary's digest read beside the run.
    for (bool extras : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (extras ? ", with a listing and a summary" : ""));
      scratch_dir dir;
      write_reference_files(dir.path);
      write_file(dir.file("input.txt"), input);
      write_file(dir.file("ad.txt"), earlier_ad);
      if (extras) {
        write_file(dir.file("list.csv"), "an earlier list\n");
        write_file(dir.file("s.json"), "an earlier summary\n");
      }
      auto before = folder_state(dir.path);
      program_result r = run_program(dir.path, names, with_faults(c.faults),
                                     extras ? " --invalid-list list.csv --summary s.json" : "");
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out, prompts);
      EXPECT_EQ(r.err, open_input_failure("input.txt"));
      before.erase("input.txt");
      auto cut = folder_state(dir.path);
      EXPECT_LT(cut["input.txt"].size(), input.size()) << "the file was not cut";
      remove_file(dir.file("input.txt"));
      expect_folder_after(dir.path, before, c.fc, report_is::as_before, complete);
    }
  }
}

// The three extra outputs asked for together; an undisturbed run on
// fault_input() puts them in place after both reports, in this order.
const char* const extra_names[3] = {"list.csv", "tables.csv", "page.html"};
const std::string extra_options = " --invalid-list list.csv --tables tables.csv --overview page.html";

// Faults and stop requests at every step of putting the extra outputs in
// place. Each is synced (and an unnamed temporary file named) before the
// first is renamed: the 3rd, 4th and 5th sync, link and rename of a file in
// the run, after those of the two reports. Each run leaves every earlier
// extra output or every new one, but for a rename that fails after an
// earlier one, whose message names what was replaced.
TEST(Faults, ExtraOutputsArePutInPlaceAllOrNone) {
  const complete_reports& complete = undisturbed();
  std::map<std::string, std::string> complete_extras;
  {
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), fault_input());
    ASSERT_EQ(run_program(dir.path, names, "", extra_options).status, 0);
    for (const char* name : extra_names) complete_extras[name] = without_run_date(read_file(dir.file(name)));
  }
  const std::string stop = "\nTerminating program.\n";
  const std::string note = late_stop_note;
  auto write_failure = [](const std::string& what, const std::string& replaced = "") {
    return "\nUnable to write " + what + "." + (replaced.empty() ? "" : "\nAlready replaced: " + replaced + ".") +
           "\nTerminating program.\n";
  };
  const std::string list = "invalid-value list list.csv", tables = "frequency tables tables.csv",
                    page = "overview page page.html";
  struct commit_case {
    const char* what;
    std::string faults;
    int status;
    std::string err;
    const char* new_outputs;  // listing, tables, page: 'n' the new one, '-' as before
    bool unnamed_only;        // a step of an unnamed temporary file only
    bool tables_in_place;     // the tables file has a second hard link
  };
  const commit_case cases[] = {
      {"sync of the listing fails", "fsync_fails=3", 255, write_failure(list), "---", false, false},
      {"sync of the tables fails", "fsync_fails=4", 255, write_failure(tables), "---", false, false},
      {"sync of the page fails", "fsync_fails=5", 255, write_failure(page), "---", false, false},
      {"naming the listing fails", "link_fails=3", 255, write_failure(list), "---", true, false},
      {"naming the tables fails", "link_fails=4", 255, write_failure(tables), "---", true, false},
      {"naming the page fails", "link_fails=5", 255, write_failure(page), "---", true, false},
      {"rename of the listing fails", "rename_fails=3", 255, write_failure(list), "---", false, false},
      {"rename of the tables fails", "rename_fails=4", 255, write_failure(tables, "list.csv"), "n--", false, false},
      {"rename of the page fails", "rename_fails=5", 255, write_failure(page, "list.csv, tables.csv"), "nn-", false,
       false},
      {"tables written in place, rename of the page fails", "rename_fails=4", 255, write_failure(page, "list.csv"),
       "nn-", false, true},
      {"folder syncs fail", "folder_fsync_fails", 0, "", "nnn", false, false},
      {"SIGTERM as the listing's sync returns", "signal_after=15:fsync:3", 255, stop, "---", false, false},
      {"SIGTERM as the tables' sync returns", "signal_after=15:fsync:4", 255, stop, "---", false, false},
      {"SIGTERM as the page's sync returns", "signal_after=15:fsync:5", 255, stop, "---", false, false},
      {"SIGTERM as the listing is named", "signal_after=15:link:3", 255, stop, "---", true, false},
      {"SIGTERM as the tables are named", "signal_after=15:link:4", 255, stop, "---", true, false},
      {"SIGTERM as the page is named", "signal_after=15:link:5", 255, stop, "---", true, false},
      // The adoption report's commit is not the last: the extra outputs are
      // still to come.
      {"SIGTERM at the adoption report's rename", "signal_after=15:rename:2", 255, stop, "---", false, false},
      // From the first rename of the extra outputs on, every output is in
      // place by the time a request is acted on: the run ends as it would
      // have, and says the request came.
      {"SIGTERM at the listing's rename", "signal_after=15:rename:3", 0, note, "nnn", false, false},
      {"SIGTERM at the tables' rename", "signal_after=15:rename:4", 0, note, "nnn", false, false},
      {"SIGTERM at the page's rename", "signal_after=15:rename:5", 0, note, "nnn", false, false},
      {"SIGTERM at the listing's folder sync", "signal_after=15:folder_fsync:3", 0, note, "nnn", false, false},
      {"SIGTERM at the page's folder sync", "signal_after=15:folder_fsync:5", 0, note, "nnn", false, false},
      {"SIGINT at the tables' rename", "signal_after=2:rename:4", 0, note, "nnn", false, false},
      {"SIGHUP at the page's folder sync", "signal_after=1:folder_fsync:5", 0, note, "nnn", false, false},
      // A rename that fails fails the run with its own message, a request
      // held through it or not.
      {"SIGTERM at the listing's rename, rename of the page fails", "signal_after=15:rename:3,rename_fails=5", 255,
       write_failure(page, "list.csv, tables.csv"), "nn-", false, false},
  };
  for (const commit_case& c : cases) {
    for (bool named_temporary : {false, true}) {
      if (named_temporary && c.unnamed_only) continue;
      for (bool earlier_files : {false, true}) {
        if (c.tables_in_place && !earlier_files) continue;
        SCOPED_TRACE(std::string(c.what) + (named_temporary ? ", named temporary files" : "") +
                     (earlier_files ? ", earlier outputs there" : ""));
        scratch_dir dir;
        write_reference_files(dir.path);
        write_file(dir.file("input.txt"), fault_input());
        for (const char* name : extra_names)
          if (earlier_files) write_file(dir.file(name), std::string("an earlier ") + name + "\n");
        if (c.tables_in_place) {
          ASSERT_EQ(link(dir.file("tables.csv").c_str(), dir.file("tables.also").c_str()), 0);
        }
        auto before = folder_state(dir.path);
        before.erase("tables.also");

        std::string faults = c.faults + (named_temporary ? ",no_tmpfile" : "");
        program_result r = run_program(dir.path, names, with_faults(faults), extra_options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, prompts);
        EXPECT_EQ(r.err, c.err);
        std::map<std::string, std::string> written;
        for (int i = 0; i < 3; ++i)
          if (c.new_outputs[i] == 'n') written[extra_names[i]] = complete_extras[extra_names[i]];
        if (c.tables_in_place) {
          EXPECT_EQ(read_file(dir.file("tables.also")), read_file(dir.file("tables.csv"))) << "not written in place";
          unlink(dir.file("tables.also").c_str());
        }
        expect_folder_after(dir.path, before, report_is::complete, report_is::complete, complete, written);
      }
    }
  }
}

// A stop request that comes once every output is in place: from the renames
// of the run's last commit on (without extra outputs, the commit of the last
// report) to the end of the run. The run ends as an undisturbed run does,
// with its console lines and status, and says last that the request came. A
// request that comes before still ends the run with "Terminating program."
// The foster care report is renamed, and its folder synced, first; the
// adoption report second.
TEST(Faults, AStopOnceEveryOutputIsInPlaceLetsTheRunEnd) {
  const std::string stop = "\nTerminating program.\n";
  const std::string note = late_stop_note;
  const std::string two_sections = fault_input();
  const std::string one_section = two_sections.substr(0, two_sections.find("$ADOPTION")) + "#END\n";
  const std::string ignore_hup = "trap '' HUP; ";
  struct late_stop_case {
    const char* what;
    std::string faults;
    std::string prefix;  // shell words before the program
    std::string options;
    const std::string& input;
    int status;
    std::string err;
    report_is fc, ad;
    bool unnamed_only = false;  // a step of an unnamed temporary file only
  };
  const report_is complete = report_is::complete, as_before = report_is::as_before;
  const late_stop_case cases[] = {
      {"SIGTERM at the adoption report's rename", "signal_after=15:rename:2", "", "", two_sections, 0, note,
       complete, complete},
      {"SIGINT at the adoption report's rename", "signal_after=2:rename:2", "", "", two_sections, 0, note, complete,
       complete},
      {"SIGHUP at the adoption report's folder sync", "signal_after=1:folder_fsync:2", "", "", two_sections, 0, note,
       complete, complete},
      {"SIGTERM at the adoption report's rename, with the lines of what was written",
       "signal_after=15:rename:2", "", " --verbose", two_sections, 0, note, complete, complete},
      {"SIGTERM at the adoption report's rename, a fail rule broken", "signal_after=15:rename:2", "",
       " --rules rules.csv", two_sections, 1, note, complete, complete},
      {"SIGTERM at the rename of the report of a file's one section", "signal_after=15:rename:1", "", "",
       one_section, 0, note, complete, as_before},
      // Before the last commit's renames: the run is ended.
      {"SIGTERM at the foster care report's rename, the adoption report to come", "signal_after=15:rename:1", "",
       "", two_sections, 255, stop, complete, as_before},
      {"SIGTERM at the foster care report's folder sync, the adoption report to come",
       "signal_after=15:folder_fsync:1", "", "", two_sections, 255, stop, complete, as_before},
      // A request while the report is synced or named ends the run before
      // the report is put in place.
      {"SIGTERM as the adoption report's sync returns", "signal_after=15:fsync:2", "", "", two_sections, 255, stop,
       complete, as_before},
      {"SIGTERM as the adoption report is named", "signal_after=15:link:2", "", "", two_sections, 255, stop, complete,
       as_before, true},
      // A request the program ignores is none.
      {"SIGHUP ignored from the start, at the adoption report's rename", "signal_after=1:rename:2", ignore_hup, "",
       two_sections, 0, "", complete, complete},
      {"SIGHUP ignored from the start as the adoption report is synced, SIGTERM at its rename",
       "signal_after=1:fsync:2,signal_after=15:rename:2", ignore_hup, "", two_sections, 0, note, complete, complete},
      // A rename that fails fails the run with its own message.
      {"SIGTERM at the adoption report's rename, which fails", "signal_after=15:rename:2,rename_fails=2", "", "",
       two_sections, 255, write_report_failure("Adoption", "ad.txt"), complete, as_before},
  };
  auto prepare_folder = [](const scratch_dir& dir, const std::string& input) {
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), input);
    write_file(dir.file("rules.csv"), "report,element,measure,limit,level\nAdoption,*,records,min 2,fail\n");
  };
  for (const late_stop_case& c : cases) {
    // The undisturbed run: its console output and status, and its reports.
    program_result undisturbed_run;
    complete_reports reports;
    {
      scratch_dir dir;
      prepare_folder(dir, c.input);
      undisturbed_run = run_program(dir.path, names, c.prefix, c.options);
      EXPECT_EQ(undisturbed_run.err, "") << c.what;
      reports.fc = after_date_line(read_file(dir.file("fc.txt")));
      if (c.ad == report_is::complete) reports.ad = after_date_line(read_file(dir.file("ad.txt")));
    }
    for (bool named_temporary : {false, true}) {
      if (named_temporary && c.unnamed_only) continue;
      for (bool earlier_reports : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (named_temporary ? ", named temporary files" : "") +
                     (earlier_reports ? ", earlier reports there" : ""));
        scratch_dir dir;
        prepare_folder(dir, c.input);
        if (earlier_reports) {
          write_file(dir.file("fc.txt"), earlier_fc);
          write_file(dir.file("ad.txt"), earlier_ad);
        }
        auto before = folder_state(dir.path);
        std::string faults = c.faults + (named_temporary ? ",no_tmpfile" : "");
        program_result r = run_program(dir.path, names, c.prefix + with_faults(faults), c.options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.status == 255) {
          EXPECT_EQ(r.out, prompts);
        } else {
          EXPECT_EQ(r.status, undisturbed_run.status);
          EXPECT_EQ(r.out, undisturbed_run.out);
        }
        expect_folder_after(dir.path, before, c.fc, c.ad, reports);
      }
    }
  }
}

// A large listing is written and synced to the disk on the way, on threads
// beside the run's; a write or sync that fails there fails the listing as
// its final sync would, and a stop request that comes while it is written
// there ends the run as it would anywhere else.
TEST(Faults, ALargeListingWhoseWritesFailOnTheWayIsNotPutInPlace) {
  std::string record = "22202409" + std::string(189, 'X');
  std::string records;
  for (int i = 0; i < 4000; ++i) records += record + "\n";
  const std::string input = "@FOSTER CARE\ndropped\n" + records + "$ADOPTION\ndropped\n#END\n";
  const std::string failed = "\nUnable to write invalid-value list list.csv.\nTerminating program.\n";
  const struct {
    const char* what;
    const char* faults;
    const char* err;
  } cases[] = {
      {"a sync fails", "fdatasync_fails", failed.c_str()},
      {"the disk fills past 12 MB", "write_fails=12000000", failed.c_str()},
      {"SIGTERM past 12 MB", "signal=15:12000000", "\nTerminating program.\n"},
  };
  for (const auto& c : cases) {
    for (bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (earlier ? ", an earlier listing there" : ", no earlier listing"));
      scratch_dir dir;
      write_reference_files(dir.path);
      write_file(dir.file("input.txt"), input);
      if (earlier) write_file(dir.file("list.csv"), "an earlier listing\n");
      program_result whole = run_program(dir.path, names, "", " --invalid-list list.csv");
      ASSERT_EQ(whole.status, 0) << whole.err;
      ASSERT_GT(read_file(dir.file("list.csv")).size(), size_t{16} << 20) << "too small to be written on the way";
      if (earlier) write_file(dir.file("list.csv"), "an earlier listing\n");
      else remove_file(dir.file("list.csv"));
      auto before = folder_state(dir.path);
      program_result r = run_program(dir.path, names, with_faults(c.faults), " --invalid-list list.csv");
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out, prompts);
      EXPECT_EQ(r.err, c.err);
      auto after = folder_state(dir.path);
      EXPECT_EQ(after.count("list.csv") ? after["list.csv"] : "", before.count("list.csv") ? before["list.csv"] : "");
      for (const auto& [name, text] : after)
        EXPECT_TRUE(before.count(name) || name == "fc.txt" || name == "ad.txt") << "left behind: " << name;
    }
  }
}

// Every size of a small file system (a tmpfs mounted in a mount namespace
// of the run's own, where the system lets one be made) from one that holds
// only the input files to one with room for both reports: each run either
// completes or ends with the write failure of the report that did not fit,
// and leaves the earlier reports in place of those it could not write.
skip_reason find_namespace_skip_reason() {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
    return {"SkippedNoMountNamespace", "no mount namespace can be made here (unshare -rm)"};
  return {"Runs", ""};
}

class SmallFileSystem : public ::testing::TestWithParam<skip_reason> {};

TEST_P(SmallFileSystem, LeavesTheEarlierReports) {
  const skip_reason skip = find_namespace_skip_reason();
  if (!skip.message.empty()) GTEST_SKIP() << skip.message;
  const complete_reports& complete = undisturbed();
  auto pages = [](size_t bytes) { return static_cast<int>((bytes + 4095) / 4096); };
  const int inputs = pages(fault_input().size()) + 2 + 2;  // the reference files, the earlier reports
  int outcomes[3] = {0, 0, 0};  // foster care report failed, adoption report failed, both written
  for (int size = inputs; size <= inputs + pages(complete.fc_size) + pages(complete.ad_size) + 1; ++size) {
    SCOPED_TRACE("file system of " + std::to_string(size) + " pages");
    scratch_dir dir;
    const std::string files = dir.file("files"), small = dir.file("small"), after = dir.file("after");
    make_folder(files);
    make_folder(small);
    make_folder(after);
    write_reference_files(files);
    write_file(files + "/input.txt", fault_input());
    write_file(files + "/fc.txt", earlier_fc);
    write_file(files + "/ad.txt", earlier_ad);
    write_file(dir.file("stdin"), names);
    auto before = folder_state(files);
    std::string script = "mount -t tmpfs -o size=" + std::to_string(size * 4) + "k tmpfs small || exit 99; " +
                         "cp -a files/. small/ || exit 99; cd small; '" + MORVEL_BINARY +
                         "' < ../stdin > ../stdout 2> ../stderr; echo \\$? > ../status; cp -a . ../after/";
    std::string command = "cd '" + dir.path + "' && unshare -rm sh -c \"" + script + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string err = read_file(dir.file("stderr"));
    const int status = std::stoi(read_file(dir.file("status")));
    EXPECT_EQ(read_file(dir.file("stdout")), prompts);
    if (status == 0) {
      EXPECT_EQ(err, "");
      expect_folder_after(after, before, report_is::complete, report_is::complete, complete);
      ++outcomes[2];
    } else if (err == write_report_failure("Foster Care", "fc.txt")) {
      EXPECT_EQ(status, 255);
      expect_folder_after(after, before, report_is::as_before, report_is::as_before, complete);
      ++outcomes[0];
    } else {
      EXPECT_EQ(err, write_report_failure("Adoption", "ad.txt"));
      EXPECT_EQ(status, 255);
      expect_folder_after(after, before, report_is::complete, report_is::as_before, complete);
      ++outcomes[1];
    }
  }
  EXPECT_GT(outcomes[0], 0) << "no size too small for the foster care report";
  EXPECT_GT(outcomes[1], 0) << "no size too small for the adoption report alone";
  EXPECT_GT(outcomes[2], 0) << "no size large enough for both reports";
}

INSTANTIATE_TEST_SUITE_P(, SmallFileSystem, ::testing::Values(find_namespace_skip_reason()), skip_reason_name());

// SIGTERM sent from outside at moments spread over a run of some thousands
// of records with every extra output: wherever it lands, the run ends with
// "Terminating program." and status -1 and leaves only completed reports and
// the earlier extra outputs, or it completes (saying so when the request
// came once every output was in place) with every new output.
TEST(Faults, TerminationRequestLeavesOnlyCompletedOutputs) {
  std::string f1 = blank_record('F'), a1 = blank_record('A');
  put_at(f1, 1, "22202409");
  put_at(f1, 9, "22001");
  put_at(a1, 1, "22202409");
  std::string f2 = f1;
  put_at(f2, 42, "7");  // an invalid race flag, for the listing
  std::string input = "@FOSTER CARE\ndropped\n";
  for (int i = 0; i < 40000; ++i) input += (i % 4 ? f1 : f2) + "\n";
  input += "$ADOPTION\ndropped\n";
  for (int i = 0; i < 10000; ++i) input += a1 + "\n";
  input += "#END\n";

  complete_reports complete;
  std::map<std::string, std::string> complete_extras;
  {
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), input);
    ASSERT_EQ(run_program(dir.path, names, "", extra_options).status, 0);
    complete = {after_date_line(read_file(dir.file("fc.txt"))), after_date_line(read_file(dir.file("ad.txt")))};
    for (const char* name : extra_names) complete_extras[name] = without_run_date(read_file(dir.file(name)));
  }
  int stopped = 0;
  for (const char* delay : {"0", "0.002", "0.005", "0.01", "0.015", "0.02", "0.03", "0.05"}) {
    SCOPED_TRACE(std::string("SIGTERM ") + delay + " s after the progress line");
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), input);
    write_file(dir.file("fc.txt"), earlier_fc);
    write_file(dir.file("ad.txt"), earlier_ad);
    for (const char* name : extra_names) write_file(dir.file(name), std::string("an earlier ") + name + "\n");
    write_file(dir.file(".stdin"), names);
    auto before = folder_state(dir.path);
    before.erase(".stdin");
    std::string command = "cd '" + dir.path + "' && { '" + MORVEL_BINARY + "'" + extra_options +
                          " < .stdin > .stdout 2> .stderr & pid=$!; "
                          "while kill -0 $pid 2>/dev/null && ! grep -q Processing .stdout; do :; done; "
                          "sleep " + delay + "; kill -TERM $pid 2>/dev/null; wait $pid; echo $? > .status; }";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const int status = std::stoi(read_file(dir.file(".status")));
    const std::string err = read_file(dir.file(".stderr"));
    for (const char* name : {".stdin", ".stdout", ".stderr", ".status"}) unlink(dir.file(name).c_str());
    auto after = folder_state(dir.path);
    report_is fc = after["fc.txt"] == earlier_fc ? report_is::as_before : report_is::complete;
    report_is ad = after["ad.txt"] == earlier_ad ? report_is::as_before : report_is::complete;
    const bool extras_new = after["list.csv"] != before["list.csv"];
    if (status == 0) {
      EXPECT_TRUE(err.empty() || err == late_stop_note) << err;
      EXPECT_TRUE(fc == report_is::complete && ad == report_is::complete && extras_new);
    } else {
      EXPECT_EQ(status, 255);
      EXPECT_EQ(err, "\nTerminating program.\n");
      EXPECT_FALSE(fc == report_is::as_before && ad == report_is::complete);
      EXPECT_FALSE(extras_new && ad == report_is::as_before);
      ++stopped;
    }
    after.clear();
    expect_folder_after(dir.path, before, fc, ad, complete, extras_new ? complete_extras : decltype(complete_extras){});
  }
  EXPECT_GT(stopped, 0) << "no request arrived before the run ended";
}

// A folder as two runs of other dates compare it: each report without its
// first line, the run's date.
std::map<std::string, std::string> folder_without_dates(const std::string& dir) {
  std::map<std::string, std::string> state = folder_state(dir);
  for (auto& [name, text] : state)
    if (text.rfind("Date: ", 0) == 0) text = after_date_line(text);
  return state;
}

// With more than one thread the first report is synced while the second
// section is walked: every failure of its sync, write or rename, a stop
// request as its sync returns, and a second report that may not be opened
// end the run with the console output, status and files of a run on one
// thread.
TEST(Faults, TheFirstReportPutInPlaceBesideTheNextWalkEndsAsOnOneThread) {
  const std::string input = fault_input();
  struct beside_case {
    const char* what;
    std::string faults;
    std::string answers;
    std::string options;
  };
  const beside_case cases[] = {
      {"undisturbed", "", names, ""},
      {"undisturbed, with the lines of what was written", "", names, " --verbose"},
      {"the foster care report's sync fails", "fsync_fails=1", names, ""},
      {"the foster care report's sync fails, tables asked for", "fsync_fails=1", names, " --tables tables.csv"},
      {"the adoption report's sync fails", "fsync_fails=2", names, ""},
      {"disk full while the foster care report is written", "write_fails=100", names, ""},
      {"the foster care report's rename fails", "rename_fails=1", names, ""},
      {"SIGTERM as the foster care report's sync returns", "signal_after=15:fsync:1", names, ""},
      {"the adoption report named as the foster care report", "", "input.txt fc.txt fc.txt\n", ""},
      {"the adoption report refused, the foster care report's sync fails", "fsync_fails=1",
       "input.txt fc.txt fc.txt\n", ""},
      {"the adoption report in a missing folder", "", "input.txt fc.txt none/ad.txt\n", ""},
  };
  for (const beside_case& c : cases) {
    for (bool earlier_files : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (earlier_files ? ", earlier reports there" : ""));
      program_result runs[2];
      std::map<std::string, std::string> after[2];
      for (int threads : {1, 2}) {
        scratch_dir dir;
        write_reference_files(dir.path);
        write_file(dir.file("input.txt"), input);
        if (earlier_files) {
          write_file(dir.file("fc.txt"), earlier_fc);
          write_file(dir.file("ad.txt"), earlier_ad);
        }
        const std::string prefix = "MORVEL_THREADS=" + std::to_string(threads) + " " + with_faults(c.faults);
        runs[threads - 1] = run_program(dir.path, c.answers, prefix, c.options);
        after[threads - 1] = folder_without_dates(dir.path);
      }
      EXPECT_EQ(runs[1].status, runs[0].status);
      EXPECT_EQ(runs[1].out, runs[0].out);
      EXPECT_EQ(runs[1].err, runs[0].err);
      EXPECT_EQ(after[1], after[0]);
      if (c.faults.empty() && c.answers == names) {
        EXPECT_EQ(runs[0].status, 0);
      }
      if (!c.faults.empty()) {
        EXPECT_NE(runs[0].status, 0);
      }
    }
  }
}

// The inputs a fuzz target once failed on, kept in fuzz/regressions/TARGET/.
std::string kept_fuzz_folder(const std::string& target) {
  return std::string(MORVEL_SOURCE_DIR) + "/fuzz/regressions/" + target;
}

std::vector<std::string> find_kept_fuzz_inputs(const std::string& target) {
  std::vector<std::string> names;
  for (const std::string& name : list_dir(kept_fuzz_folder(target)))
    if (name != "README.md") names.push_back(name);
  return names;
}

skip_reason find_fuzz_skip_reason(const std::string& target) {
  if (find_kept_fuzz_inputs(target).empty())
    return {"SkippedNoKeptInputs", "no kept fuzz inputs in " + kept_fuzz_folder(target)};
  return {"Runs", ""};
}

class FuzzRegressions : public ::testing::TestWithParam<skip_reason> {};

// Every input morvel-fuzz once failed on, replayed through the real program
// (both runs, the second with every option on its command line) and judged
// as the fuzz harness judges it.
TEST_P(FuzzRegressions, EveryKeptInputRunsAsExpected) {
  int replayed = 0;
  for (const std::string& name : find_kept_fuzz_inputs("morvel")) {
    SCOPED_TRACE("fuzz/regressions/morvel/" + name);
    const std::string input = read_file(kept_fuzz_folder("morvel") + "/" + name);
    const run_model::fuzz_files files = run_model::split_fuzz_input(input);
    scratch_dir dir;
    write_file(dir.file(run_model::data_name), std::string(files.data));
    if (files.have_elements) write_file(dir.file(run_model::elements_name), std::string(files.elements));
    if (files.have_counties) write_file(dir.file(run_model::counties_name), std::string(files.counties));

    auto run = [&](const std::vector<std::string>& args, const std::string& console) {
      program_result r = run_program_args(dir.path, args, console);
      run_model::run_outcome outcome;
      outcome.status = r.status;
      outcome.out = r.out;
      outcome.err = r.err;
      for (const std::string& f : list_dir(dir.path)) outcome.files[f] = read_file(dir.file(f));
      return outcome;
    };
    auto write = [&](const std::string& file, const std::string& content) { write_file(dir.file(file), content); };
    EXPECT_EQ(run_model::check_runs(files, run, write), "");
    ++replayed;
  }
  if (replayed == 0) GTEST_SKIP() << find_fuzz_skip_reason("morvel").message;
}

INSTANTIATE_TEST_SUITE_P(, FuzzRegressions, ::testing::Values(find_fuzz_skip_reason("morvel")), skip_reason_name());

class FuzzRulesRegressions : public ::testing::TestWithParam<skip_reason> {};

// Every input morvel-fuzz-rules once failed on, read and judged again.
TEST_P(FuzzRulesRegressions, EveryKeptInputReadsAsExpected) {
  int replayed = 0;
  for (const std::string& name : find_kept_fuzz_inputs("rules")) {
    SCOPED_TRACE("fuzz/regressions/rules/" + name);
    EXPECT_EQ(rules_model::check_rules_input(read_file(kept_fuzz_folder("rules") + "/" + name)), "");
    ++replayed;
  }
  if (replayed == 0) GTEST_SKIP() << find_fuzz_skip_reason("rules").message;
}

INSTANTIATE_TEST_SUITE_P(, FuzzRulesRegressions, ::testing::Values(find_fuzz_skip_reason("rules")),
                         skip_reason_name());

class FuzzSummaryRegressions : public ::testing::TestWithParam<skip_reason> {};

// Every input morvel-fuzz-summary once failed on, read and compared again.
TEST_P(FuzzSummaryRegressions, EveryKeptInputReadsAsExpected) {
  int replayed = 0;
  for (const std::string& name : find_kept_fuzz_inputs("summary")) {
    SCOPED_TRACE("fuzz/regressions/summary/" + name);
    EXPECT_EQ(summary_model::check_summary_input(read_file(kept_fuzz_folder("summary") + "/" + name)), "");
    ++replayed;
  }
  if (replayed == 0) GTEST_SKIP() << find_fuzz_skip_reason("summary").message;
}

INSTANTIATE_TEST_SUITE_P(, FuzzSummaryRegressions, ::testing::Values(find_fuzz_skip_reason("summary")),
                         skip_reason_name());

}  // namespace
