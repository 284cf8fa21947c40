// Control characters of the user's files and names on the console of the
// built program: the program's own lines (the verdict, Wrote, Reference
// files, the extra outputs' messages, usage errors) show them as \xHH; the
// original messages and the reports keep the text as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_support.h"

namespace {

// Where a text holds a control character other than a line feed, or npos.
size_t find_raw_control(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return i;
  }
  return std::string::npos;
}

TEST(ConsoleText, AVerdictLineShowsAnElementTitlesControlCharactersEscaped) {
  scratch_dir dir;
  write_reference_files(dir.path);
  const std::string title = "\r\x1b[2KPASS  nothing broken here";
  // The first line of a kind and number wins.
  write_file(dir.file("elements_race"), "F 07 " + title + "\n" + read_file(dir.file("elements_race")));
  write_file(dir.file("in.txt"), one_record_input_with_invalid_code());
  write_file(dir.file("rules.csv"), "report,element,measure,limit,level\nFoster Care,07,invalid count,0,fail\n");
  program_result r =
      run_program_args(dir.path, {"--rules", "rules.csv", "--verbose", "in.txt", "fc.txt", "ad.txt"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string verdict =
      "\nFAIL  Foster Care 07 \\x0d\\x1b[2KPASS  nothing broken here: invalid count 1 > 0\n"
      "Verdict: FAIL (1 failed, 0 warnings, 0 held)\n";
  ASSERT_GE(r.out.size(), verdict.size());
  EXPECT_EQ(r.out.substr(r.out.size() - verdict.size()), verdict);
  EXPECT_EQ(find_raw_control(r.out), std::string::npos) << r.out;
  // The report is the file's text, as it always was.
  EXPECT_NE(read_file(dir.file("fc.txt")).find("Foster Care Element #07: " + title + "\n"), std::string::npos);
}

// A run whose console names a file holding control characters.
struct named_case {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> folders;  // made first, each with the reference files
  std::string out;                   // what stdout must hold
  std::string err;                   // what stderr must be
  int status;
};

TEST(ConsoleText, TheProgramsOwnLinesShowANamesControlCharactersEscaped) {
  const std::string folder = "d\x1b]0;x\x07";
  const named_case cases[] = {
      {"the Wrote lines of the one-name form", {"in\x1b[2J.txt"}, {}, "\nWrote in\\x1b[2J-foster-care.txt (", "", 0},
      {"an extra output's Wrote line",
       {"--verbose", "--tables", "t\r.csv", "in\x1b[2J.txt", "fc.txt", "ad.txt"},
       {},
       "\nWrote t\\x0d.csv (",
       "",
       0},
      {"the folder the reference files come from",
       {folder + "/in.txt"},
       {folder},
       "\nReference files: d\\x1b]0;x\\x07\n\n\n",
       "",
       0},
      {"an extra output that cannot be opened",
       {"--tables", "no\x1b[2J/t.csv", "in\x1b[2J.txt", "fc.txt", "ad.txt"},
       {},
       "",
       "\nUnable to open frequency tables no\\x1b[2J/t.csv.\nTerminating program.\n",
       255},
      {"an unknown option",
       {"--x\x1b[2J", "in\x1b[2J.txt"},
       {},
       "",
       "morvel-freq: unknown option '--x\\x1b[2J'\nTry 'morvel-freq --help'.\n",
       2},
  };
  for (const named_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_file(dir.file("in\x1b[2J.txt"), one_record_input_with_invalid_code());
    if (c.folders.empty()) write_reference_files(dir.path);
    for (const std::string& f : c.folders) {
      ASSERT_EQ(mkdir(dir.file(f).c_str(), 0700), 0);
      write_reference_files(dir.file(f));
      write_file(dir.file(f + "/in.txt"), one_record_input_with_invalid_code());
    }
    program_result r = run_program_args(dir.path, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(find_raw_control(r.out), std::string::npos) << r.out;
  }
}

TEST(ConsoleText, AMissingReferenceFilesLineShowsTheFoldersEscaped) {
  scratch_dir dir;
  const std::string folder = dir.file("d\x1b[2J");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  write_reference_files(folder);
  unlink((folder + "/county_names").c_str());
  write_file(folder + "/in.txt", one_record_input_with_invalid_code());
  program_result r = run_program_args(dir.path, {"d\x1b[2J/in.txt"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "");
  const std::string said = "\nReference files: d\\x1b[2J\n\n\n";
  EXPECT_EQ(r.out.substr(0, said.size()), said);
  EXPECT_NE(r.out.find("county_names holds the county names and elements_race the element titles; looked in: "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(", d\\x1b[2J"), std::string::npos) << r.out;
  EXPECT_EQ(find_raw_control(r.out), std::string::npos) << r.out;
}

// The messages the program always wrote, the prompts among them, show a
// name as it was given or typed, byte for byte.
TEST(ConsoleText, TheOriginalMessagesKeepTheNameAsGiven) {
  struct original_case {
    std::vector<std::string> args;
    std::string typed;
    std::string out;
    std::string err;
  };
  const std::string prompts =
      "\n\n\n Enter Input File Name       :  \n Enter Name of the output File for Foster Care :  "
      "\n Enter Name of the output File for Adoption    :  ";
  const original_case cases[] = {
      {{"no\x1b[2J.txt", "fc.txt", "ad.txt"}, "", progress_line_ended,
       "\nUnable to open Input file no\x1b[2J.txt.\nTerminating program.\n"},
      {{}, "no\x1b[2J.txt fc.txt ad.txt\n", prompts + progress_line,
       "\nUnable to open Input file no\x1b[2J.txt.\nTerminating program.\n"},
      {{"in.txt", "gone\x1b/fc.txt", "ad.txt"}, "", progress_line_ended,
       "\nUnable to open Foster Care report file gone\x1b/fc.txt.\nTerminating program.\n"},
  };
  for (const original_case& c : cases) {
    SCOPED_TRACE(c.err);
    scratch_dir dir;
    write_reference_files(dir.path);
    write_file(dir.file("in.txt"), one_record_input_with_invalid_code());
    program_result r = run_program_args(dir.path, c.args, c.typed);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
