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

#include "../../fuzz/run_model.h"
#include "support/run_support.h"

namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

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

// The report's first line is the run's date and time; the rest is returned.
std::string after_date_line(const std::string& report) {
  size_t nl = report.find('\n');
  std::string first = report.substr(0, nl);
  EXPECT_TRUE(std::regex_match(first, std::regex("Date: [01][0-9]/[0-3][0-9]/[0-9]{4} [01][0-9]:[0-5][0-9][AP]M")))
      << first;
  return nl == std::string::npos ? std::string() : report.substr(nl);
}

// The foster care report's header after its date line, as the header's six
// pieces write it.
const std::string header_after_date = "\nFile: input.txt" + std::string("\n\nState: Louisiana") +
                                      "\n\n\n\n" + blanks(18) + "MORVEL Foster Care\n" + "\n" +
                                      blanks(11) + "Report Period Ending Date: 202409\n" + "\n\n" +
                                      blanks(18) + "FREQUENCIES REPORT\n\n\n";

// The reports of an undisturbed run on fault_input(), after their date lines.
struct complete_reports {
  std::string fc, ad;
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
    return complete_reports{after_date_line(fc), after_date_line(ad)};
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

enum class report_is { absent, complete, header_only };

struct fault_case {
  const char* what;
  std::string answers;
  std::function<void(const std::string& dir)> setup;
  std::string redirect;  // shell redirections after the program's own
  int status;
  std::string out, err;  // the whole standard output and error
  report_is fc = report_is::absent, ad = report_is::absent;
};

void make_folder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }
void remove_file(const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0) << path; }
void folder_in_place_of(const std::string& path) {
  remove_file(path);
  make_folder(path);
}

const std::string names = "input.txt fc.txt ad.txt\n";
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
      // output, and the report keeps only its header.
      {"no elements_race", names, [](auto d) { remove_file(d + "/elements_race"); }, "", 255,
       prompts + open_input_failure("elements_race"), "", report_is::header_only},
      {"no county_names", names, [](auto d) { remove_file(d + "/county_names"); }, "", 255,
       prompts + open_input_failure("county_names"), "", report_is::header_only},
      {"elements_race is a folder", names, [](auto d) { folder_in_place_of(d + "/elements_race"); },
       "", 255, prompts + open_input_failure("elements_race"), "", report_is::header_only},
      {"county_names is a folder", names, [](auto d) { folder_in_place_of(d + "/county_names"); }, "",
       255, prompts + open_input_failure("county_names"), "", report_is::header_only},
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
       [](auto d) { remove_file(d + "/elements_race"); }, ">&-", 255, "", "", report_is::header_only},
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
  };

  const complete_reports& complete = undisturbed();
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("input.txt"), fault_input());
    c.setup(dir.path);
    auto before = folder_state(dir.path);

    program_result r = run_program(dir.path, c.answers, "", c.redirect);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);

    auto after = folder_state(dir.path);
    const struct {
      const char* name;
      report_is expected;
      const std::string& complete_text;
    } reports[] = {{"fc.txt", c.fc, complete.fc}, {"ad.txt", c.ad, complete.ad}};
    for (const auto& report : reports) {
      auto found = after.find(report.name);
      if (report.expected == report_is::absent) {
        EXPECT_EQ(found, after.end()) << report.name << " was created";
        continue;
      }
      ASSERT_NE(found, after.end()) << report.name << " was not written";
      EXPECT_EQ(after_date_line(found->second),
                report.expected == report_is::complete ? report.complete_text : header_after_date)
          << report.name;
      after.erase(found);
    }
    // Everything else is as it was: nothing changed, nothing made, nothing lost.
    EXPECT_EQ(after, before);
  }
}

TEST(Faults, MemoryExhaustionStopsWithItsMessageAndAnEmptyReport) {
  if (MORVEL_WITH_ASAN) GTEST_SKIP() << "a lowered address-space limit does not work under AddressSanitizer";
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
  scratch_dir dir;
  write_reference_files(dir.path);
  write_file(dir.file("input.txt"), data);
  data.clear();
  auto before = folder_state(dir.path);

  program_result r = run_program(dir.path, names, "ulimit -v 60000;");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, prompts + "\n       Insufficient memory !!!\n" + "\n       Terminating program.\n");
  EXPECT_EQ(r.err, "");
  auto after = folder_state(dir.path);
  ASSERT_EQ(after.count("fc.txt"), 1u) << "the foster care report was not created";
  EXPECT_EQ(after["fc.txt"], "");
  after.erase("fc.txt");
  EXPECT_EQ(after, before);
}

// Every input the fuzzer once failed on, replayed through the real program
// and judged as the fuzz harness judges it.
TEST(FuzzRegressions, EveryKeptInputRunsAsExpected) {
  const std::string kept = std::string(MORVEL_SOURCE_DIR) + "/fuzz/regressions";
  int replayed = 0;
  for (const std::string& name : list_dir(kept)) {
    if (name == "README.md") continue;
    SCOPED_TRACE("fuzz/regressions/" + name);
    const std::string input = read_file(kept + "/" + name);
    const run_model::fuzz_files files = run_model::split_fuzz_input(input);
    scratch_dir dir;
    write_file(dir.file(run_model::data_name), std::string(files.data));
    if (files.have_elements) write_file(dir.file(run_model::elements_name), std::string(files.elements));
    if (files.have_counties) write_file(dir.file(run_model::counties_name), std::string(files.counties));

    program_result r = run_program(dir.path, run_model::answers);
    run_model::run_outcome outcome;
    outcome.status = r.status == 255 ? -1 : r.status;
    outcome.out = r.out;
    outcome.err = r.err;
    for (const std::string& f : list_dir(dir.path)) outcome.files[f] = read_file(dir.file(f));
    EXPECT_EQ(run_model::check_run(files, outcome), "");
    ++replayed;
  }
  if (replayed == 0) GTEST_SKIP() << "no kept fuzz inputs in " << kept;
}

}  // namespace
