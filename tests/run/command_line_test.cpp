// The command line of the built program: each case gives the arguments and
// what the run must print, return and create.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "support/run_support.h"

namespace {

// Runs the built program in scratch folders and checks its exit status, both output streams and
// the files it leaves. The first test walks a table of argument lists, good and bad, against
// stated results. The second states no results: it runs the console dialogue and the three-name
// form on equal copies of the sample data and requires the same outcome from both. The hint below
// closes each message about wrong arguments.
const std::string try_help = "Try 'morvel-freq --help'.\n";

// A small input with one record in each section. The line after each marker is not a record, so it
// holds filler text.
std::string one_record_input() {
  std::string f = blank_record('F'), a = blank_record('A');
  put_at(f, 1, "22202409");
  put_at(a, 1, "22202409");
  return "@FC\ndropped\n" + f + "\n$AD\ndropped\n" + a + "\n#END\n";
}

// One row of the table. Status is 0 for a completed run, help or version, and 2 for wrong
// arguments. The created names must stand in the order list_dir returns, since the lists are
// compared element by element.
struct argument_case {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string out;  // exact, or a prefix when out_prefix
  bool out_prefix;
  std::string err;
  std::vector<std::string> created;  // files the run leaves besides the inputs
};

TEST(CommandLine, EachFormPrintsReturnsAndCreatesWhatItShould) {
  const std::string version = std::string(version_text()) + "\n";
  const argument_case cases[] = {
      {"three names", {"in put.txt", "fc.txt", "ad.txt"}, 0, progress_line_ended, false, "", {"ad.txt", "fc.txt"}},
      {"names after --", {"--", "in put.txt", "-fc.txt", "ad.txt"}, 0, progress_line_ended, false, "", {"-fc.txt", "ad.txt"}},
      {"option between names", {"in put.txt", "--invalid-list", "l.csv", "fc.txt", "ad.txt"}, 0, progress_line_ended, false, "",
       {"ad.txt", "fc.txt", "l.csv"}},
      {"option with =", {"--invalid-list=l.csv", "in put.txt", "fc.txt", "ad.txt"}, 0, progress_line_ended, false, "",
       {"ad.txt", "fc.txt", "l.csv"}},
      {"tables and overview", {"--tables", "t.csv", "in put.txt", "--overview=o.html", "fc.txt", "ad.txt"}, 0,
       progress_line_ended, false, "", {"ad.txt", "fc.txt", "o.html", "t.csv"}},
      {"help", {"--help"}, 0, "Usage: morvel-freq ", true, "", {}},
      {"short help", {"-h"}, 0, "Usage: morvel-freq ", true, "", {}},
      {"short help beside names", {"in put.txt", "fc.txt", "-h", "ad.txt"}, 0, "Usage: morvel-freq ", true, "", {}},
      {"help beside names", {"in put.txt", "--help", "fc.txt", "ad.txt"}, 0, "Usage: morvel-freq ", true, "", {}},
      {"version", {"--version"}, 0, version, false, "", {}},
      {"unknown option", {"--colour", "in put.txt", "fc.txt", "ad.txt"}, 2, "", false,
       "morvel-freq: unknown option '--colour'\n" + try_help, {}},
      {"unknown short option", {"-v"}, 2, "", false, "morvel-freq: unknown option '-v'\n" + try_help, {}},
      {"value of a flag option", {"--help=yes"}, 2, "", false, "morvel-freq: unknown option '--help'\n" + try_help, {}},
      {"two names", {"in put.txt", "fc.txt"}, 2, "", false,
       "morvel-freq: expected no file names, one (input) or three (input, foster care report, adoption report), "
       "got 2\n" +
           try_help,
       {}},
      {"four names", {"in put.txt", "fc.txt", "ad.txt", "x"}, 2, "", false,
       "morvel-freq: expected no file names, one (input) or three (input, foster care report, adoption report), "
       "got 4\n" +
           try_help,
       {}},
      {"option without its value", {"in put.txt", "fc.txt", "ad.txt", "--invalid-list"}, 2, "", false,
       "morvel-freq: option '--invalid-list' needs a value\n" + try_help, {}},
      {"empty value", {"--invalid-list=", "in put.txt", "fc.txt", "ad.txt"}, 2, "", false,
       "morvel-freq: option '--invalid-list' needs a file name\n" + try_help, {}},
      {"option twice", {"--invalid-list", "a.csv", "--invalid-list=b.csv"}, 2, "", false,
       "morvel-freq: option '--invalid-list' given twice\n" + try_help, {}},
      {"overview without its value", {"in put.txt", "fc.txt", "ad.txt", "--tables=t.csv", "--overview"}, 2, "", false,
       "morvel-freq: option '--overview' needs a value\n" + try_help, {}},
      {"tables twice", {"--tables=a.csv", "--tables", "b.csv"}, 2, "", false,
       "morvel-freq: option '--tables' given twice\n" + try_help, {}},
  };
  for (const argument_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("in put.txt"), one_record_input());
    std::vector<std::string> before = list_dir(dir.path);
    // Standard input names other files: the three-name form must not read it.
    program_result r = run_program_args(dir.path, c.args, "in put.txt other-fc.txt other-ad.txt\n");
    EXPECT_EQ(r.status, c.status);
    if (c.out_prefix)
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    else
      EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> created;
    for (const std::string& f : list_dir(dir.path))
      if (std::find(before.begin(), before.end(), f) == before.end()) created.push_back(f);
    EXPECT_EQ(created, c.created);
  }
}

// The three-name form makes the run the console dialogue would make with the
// same answers: same reports, same messages, same status; but its progress
// line ends with a line end, and a refused name's message is followed by
// the line that says why.
TEST(CommandLine, NamesGivenRunAsTheSameAnswersWould) {
  const std::string examples = std::string(MORVEL_SOURCE_DIR) + "/examples";
  struct run_case {
    const char* what;
    std::vector<std::string> names;
    std::string why;  // the line the three-name form adds to the refusal
  };
  const run_case cases[] = {
      {"sample data", {"input.txt", "fc.txt", "ad.txt"}, ""},
      {"missing input", {"none.txt", "fc.txt", "ad.txt"}, ""},
      {"report over the input", {"input.txt", "input.txt", "ad.txt"}, "input.txt is the input file.\n"},
      {"report over the other", {"input.txt", "fc.txt", "fc.txt"}, "fc.txt is the other report.\n"},
      {"report over a reference file", {"input.txt", "fc.txt", "county_names"}, "county_names is a reference file.\n"},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir asked, given;
    for (const char* f : {"input.txt", "elements_race", "county_names"}) {
      write_file(asked.file(f), read_file(examples + "/" + f));
      write_file(given.file(f), read_file(examples + "/" + f));
    }
    program_result a = run_program(asked.path, c.names[0] + "\n" + c.names[1] + "\n" + c.names[2] + "\n");
    program_result g = run_program_args(given.path, c.names);
    EXPECT_EQ(g.status, a.status);
    std::string err = a.err;
    if (!c.why.empty()) err.insert(err.find("Terminating program.\n"), c.why);
    EXPECT_EQ(g.err, err);
    // The console run writes its three prompts before the progress line.
    ASSERT_GE(a.out.size(), g.out.size());
    EXPECT_EQ(g.out, a.out.substr(a.out.find(progress_line)) + "\n");
    EXPECT_EQ(list_dir(given.path), list_dir(asked.path));
    for (const std::string& f : list_dir(asked.path)) {
      std::string x = read_file(asked.file(f)), y = read_file(given.file(f));
      // Reports open with the run's date and time, which may differ by a minute.
      if (x.rfind("Date: ", 0) == 0) {
        x = x.substr(x.find('\n'));
        y = y.substr(y.find('\n'));
      }
      EXPECT_EQ(x, y) << f;
    }
  }
}

}  // namespace

namespace {

// Both console streams as one, in the order the run wrote them: the
// command-line forms end the progress line before a message on standard
// error and at the end, the prompt-driven run leaves it open as it always
// has.
TEST(CommandLine, TheConsoleReadsInTheOrderWritten) {
  const std::string merged = "sh -c '\"$0\" \"$@\" 2>&1'";
  const std::string prompts =
      "\n\n\n Enter Input File Name       :  \n Enter Name of the output File for Foster Care :  "
      "\n Enter Name of the output File for Adoption    :  ";
  struct order_case {
    const char* what;
    std::vector<std::string> args;
    std::string typed;  // the answers, for the run with no names
    std::string console;
  };
  const order_case cases[] = {
      {"three names", {"in.txt", "fc.txt", "ad.txt"}, "", std::string(progress_line) + "\n"},
      {"missing input", {"none.txt", "fc.txt", "ad.txt"}, "",
       std::string(progress_line) + "\n\nUnable to open Input file none.txt.\nTerminating program.\n"},
      {"refused report", {"in.txt", "in.txt", "ad.txt"}, "",
       std::string(progress_line) +
           "\n\nUnable to open Foster Care report file in.txt.\nin.txt is the input file.\nTerminating program.\n"},
      {"prompts, missing input", {}, "none.txt fc.txt ad.txt\n",
       prompts + progress_line + "\nUnable to open Input file none.txt.\nTerminating program.\n"},
      {"prompts, refused report", {}, "in.txt in.txt ad.txt\n",
       prompts + progress_line + "\nUnable to open Foster Care report file in.txt.\nTerminating program.\n"},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("in.txt"), one_record_input());
    program_result r = run_program_args(dir.path, c.args, c.typed, merged);
    EXPECT_EQ(r.out, c.console);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
