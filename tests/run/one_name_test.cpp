// The command line with the input's name alone: the report names made from
// it, the folder the reference files come from, the closing lines, and the
// protections of the three-name form.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "support/run_support.h"

namespace {

TEST(OneName, ReportNamesAreTheInputLessItsLastExtension) {
  struct name_case {
    const char* input;
    const char* foster_care;
    const char* adoption;
  };
  const name_case cases[] = {
      {"state2024.txt", "state2024-foster-care.txt", "state2024-adoption.txt"},
      {"data", "data-foster-care.txt", "data-adoption.txt"},
      {"in put.2024.txt", "in put.2024-foster-care.txt", "in put.2024-adoption.txt"},
      {"../sub.d/data", "../sub.d/data-foster-care.txt", "../sub.d/data-adoption.txt"},
      {"/srv/x/state.txt", "/srv/x/state-foster-care.txt", "/srv/x/state-adoption.txt"},
      {".data", ".data-foster-care.txt", ".data-adoption.txt"},
      {"data.", "data-foster-care.txt", "data-adoption.txt"},
  };
  for (const name_case& c : cases) {
    std::string fc, ad;
    make_report_names(c.input, &fc, &ad);
    EXPECT_EQ(fc, c.foster_care) << c.input;
    EXPECT_EQ(ad, c.adoption) << c.input;
  }
}

std::string real_path(const std::string& name) {
  char resolved[PATH_MAX];
  return realpath(name.c_str(), resolved) ? std::string(resolved) : name;
}

// A working folder, a folder holding the input (the sample data), a folder
// holding a copy of the program and the share/morvel-freq folder beside it
// (an installed program's), each of which may hold reference files whose
// element 07 title and county 22001 name say which folder they are in.
struct three_folders {
  scratch_dir root;
  std::string work = root.file("work"), data = root.file("data"), prog = root.file("prog");
  std::string share = root.file("share/morvel-freq");
  std::string program = prog + "/morvel-freq";

  three_folders() {
    for (const std::string& d : {work, data, prog, root.file("share"), share}) EXPECT_EQ(mkdir(d.c_str(), 0755), 0);
    write_file(data + "/input.txt", read_file(std::string(MORVEL_SOURCE_DIR) + "/examples/input.txt"));
    std::string copy = "cp '" + std::string(MORVEL_BINARY) + "' '" + program + "'";
    EXPECT_EQ(std::system(copy.c_str()), 0);
  }
  void put_reference_files(const std::string& dir, const std::string& place) {
    write_reference_files(dir);
    write_file(dir + "/elements_race", "F 07 Sex, titles of " + place + "\n" + read_file(dir + "/elements_race"));
    write_file(dir + "/county_names", "22001 County of " + place + "\n" + read_file(dir + "/county_names"));
  }
};

std::string wrote(const std::string& dir, const std::string& name) {
  long size = static_cast<long>(read_file(dir + "/" + name).size());
  return "Wrote " + name + " (" + std::to_string(size) + " bytes).\n";
}

TEST(OneName, ReferenceFilesComeFromTheFirstFolderThatHasElementsRace) {
  struct place_case {
    std::vector<std::string> holding;  // the folders holding reference files: "work", "data", "prog", "share"
    std::string used;
    std::string input;  // as named, from the working folder
  };
  const place_case cases[] = {
      {{"work"}, "work", "../data/input.txt"},
      {{"data"}, "data", "../data/input.txt"},
      {{"prog"}, "prog", "../data/input.txt"},
      {{"work", "data", "prog"}, "work", "../data/input.txt"},
      {{"data", "prog"}, "data", "../data/input.txt"},
      {{"prog"}, "prog", "input.txt"},
      {{"share"}, "share", "../data/input.txt"},
      {{"share"}, "share", "input.txt"},
      {{"prog", "share"}, "prog", "../data/input.txt"},
      {{"data", "share"}, "data", "../data/input.txt"},
      {{"work", "share"}, "work", "input.txt"},
  };
  for (const place_case& c : cases) {
    SCOPED_TRACE("reference files in " + testing::PrintToString(c.holding) + ", input " + c.input);
    three_folders f;
    const std::string folder_of[][2] = {{"work", f.work}, {"data", f.data}, {"prog", f.prog}, {"share", f.share}};
    for (const std::string& place : c.holding)
      for (const auto& p : folder_of)
        if (p[0] == place) f.put_reference_files(p[1], place);
    if (c.input == "input.txt") write_file(f.work + "/input.txt", read_file(f.data + "/input.txt"));
    // The line names the input's folder as the input's name gives it, the
    // program's folder and the share folder in full.
    const std::string shown = c.used == "data" ? "../data" : c.used == "prog" ? real_path(f.prog) : real_path(f.share);
    std::string said = c.used == "work" ? "" : "\nReference files: " + shown;

    program_result r = run_binary_args(f.program, f.work, {c.input}, "stdin is not read\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string stem = c.input.substr(0, c.input.size() - 4);
    EXPECT_EQ(r.out, said + progress_line + "\n" + wrote(f.work, stem + "-foster-care.txt") +
                         wrote(f.work, stem + "-adoption.txt"));
    std::string report = read_file(f.work + "/" + stem + "-foster-care.txt");
    EXPECT_NE(report.find("Foster Care Element #07: Sex, titles of " + c.used), std::string::npos);
    EXPECT_NE(report.find("County of " + c.used), std::string::npos);
  }
}

TEST(OneName, AMissingReferenceFileSaysWhatItHoldsAndWhereTheRunLooked) {
  three_folders f;
  const std::string looked_in =
      "; looked in: " + real_path(f.work) + ", ../data, " + real_path(f.prog) + ", " + real_path(f.share) + ".\n";
  // No reference file anywhere.
  program_result r = run_binary_args(f.program, f.work, {"../data/input.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, std::string(progress_line) + "\nUnable to open Input file elements_race.\nTerminating program.\n" +
                       "elements_race holds the element titles and county_names the county names" + looked_in);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(list_dir(f.data), std::vector<std::string>{"input.txt"});

  // elements_race in the input's folder, county_names only in the working
  // folder: both files come from the one folder chosen.
  f.put_reference_files(f.data, "data");
  unlink((f.data + "/county_names").c_str());
  write_reference_files(f.work);
  unlink((f.work + "/elements_race").c_str());
  r = run_binary_args(f.program, f.work, {"../data/input.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "\nReference files: ../data" + std::string(progress_line) +
                       "\nUnable to open Input file county_names.\nTerminating program.\n" +
                       "county_names holds the county names and elements_race the element titles" + looked_in);
}

TEST(OneName, VerboseSaysWhereTheRunLookedAndWhatItWroteInEveryForm) {
  scratch_dir dir;
  write_file(dir.file("input.txt"), read_file(std::string(MORVEL_SOURCE_DIR) + "/examples/input.txt"));
  write_reference_files(dir.path);
  program_result r = run_program_args(dir.path, {"--verbose", "--tables", "t.csv", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(progress_line) + "\n" + wrote(dir.path, "fc.txt") + wrote(dir.path, "ad.txt") +
                       wrote(dir.path, "t.csv"));
  r = run_program_args(dir.path, {"--verbose"}, "input.txt fc2.txt ad2.txt\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(std::string(progress_line) + "\n" + wrote(dir.path, "fc2.txt") + wrote(dir.path, "ad2.txt")),
            std::string::npos)
      << r.out;

  // With the three names the reference files are the working folder's only.
  unlink(dir.file("county_names").c_str());
  r = run_program_args(dir.path, {"--verbose", "input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, std::string(progress_line) + "\nUnable to open Input file county_names.\nTerminating program.\n" +
                       "county_names holds the county names and elements_race the element titles; looked in: " +
                       real_path(dir.path) + ".\n");
  // Without --verbose the failure is as it always was.
  r = run_program_args(dir.path, {"input.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.out, std::string(progress_line) + "\nUnable to open Input file county_names.\nTerminating program.\n");
}

// The made names are refused where typed ones would be, with the reference
// files of the folder the run uses protected.
TEST(OneName, MadeNamesAreProtectedAsTypedOnesAre) {
  struct protect_case {
    const char* what;
    const char* link_name;  // made in the input's folder
    const char* target;
    const char* refused;  // "Foster Care" or "Adoption"
    const char* why;      // the line that follows the refusal
  };
  const protect_case cases[] = {
      {"report a link to the input", "input-foster-care.txt", "input.txt", "Foster Care", "is the input file"},
      {"report a link to elements_race in use", "input-adoption.txt", "elements_race", "Adoption",
       "is a reference file"},
      {"report a link to county_names in use, not there yet", "input-foster-care.txt", "county_names",
       "Foster Care", "is a reference file"},
  };
  for (const protect_case& c : cases) {
    SCOPED_TRACE(c.what);
    three_folders f;
    f.put_reference_files(f.data, "data");
    if (std::string(c.target) == "county_names") unlink((f.data + "/county_names").c_str());
    ASSERT_EQ(symlink(c.target, (f.data + "/" + c.link_name).c_str()), 0);
    std::string input = read_file(f.data + "/input.txt"), elements = read_file(f.data + "/elements_race");

    program_result r = run_binary_args(f.program, f.work, {"../data/input.txt"});
    EXPECT_EQ(r.status, 255);
    const std::string name = std::string("../data/") + c.link_name;
    EXPECT_EQ(r.err, "\nUnable to open " + std::string(c.refused) + " report file " + name + ".\n" + name + " " +
                         c.why + ".\nTerminating program.\n");
    EXPECT_EQ(read_file(f.data + "/input.txt"), input);
    EXPECT_EQ(read_file(f.data + "/elements_race"), elements);
    EXPECT_FALSE(std::string(c.target) == "county_names" && file_exists(f.data + "/county_names"));
    // A report completed before the refusal is still named on the console.
    bool fc_written = std::string(c.refused) == "Adoption";
    EXPECT_EQ(r.out.find("Wrote ../data/input-foster-care.txt") != std::string::npos, fc_written) << r.out;
    EXPECT_EQ(r.out.find("Wrote ../data/input-adoption.txt"), std::string::npos);
  }
}

}  // namespace
