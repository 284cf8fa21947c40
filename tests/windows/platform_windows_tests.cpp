// Tests of the Windows platform layer: which names are one file, reading
// files with Ctrl-Z bytes, how names are split and compared, and how output
// files are put in place. They run in
// a scratch folder under the temporary folder, made the working folder.
#include "platform/platform.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Binary mode keeps "\r\n" and Ctrl-Z bytes exactly as given. A failed ASSERT here leaves only
// this helper; the calling test goes on.
void write_file(const std::string& name, const std::string& content) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr) << name;
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

std::string read_whole_file(const std::string& name) {
  std::string content;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  // A marker instead of an empty string, so that a missing file and an empty one compare
  // differently.
  if (!f) return "<missing>";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
  std::fclose(f);
  return content;
}

// Lists files and subfolders alike, without their path, in the order the system gives them. A
// folder that can't be searched gives an empty list.
std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already filled in the first entry, so it is handled before FindNextFileA is
  // asked for another.
  do {
    std::string name = entry.cFileName;
    // remove_tree recurses into each folder listed here, so "." and ".." must be left out or it
    // would walk in circles and out of the scratch folder.
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return names;
}

// Gives each test an empty folder as the working folder, so tests can use bare relative names. The
// working folder belongs to the whole process, so these tests can't run side by side in threads.
// The aliases below only give the test groups their names.
class scratch_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH], made[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    ASSERT_NE(GetTempFileNameA(temp, "mvl", 0, made), 0u);
    // With 0 as its number, GetTempFileNameA creates an empty file to claim the name. That file
    // has to go before a folder can take the same name.
    DeleteFileA(made);
    ASSERT_TRUE(CreateDirectoryA(made, nullptr)) << made;
    folder = made;
    char here[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(sizeof here, here), 0u);
    old_folder = here;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  }
  void TearDown() override {
    // Windows doesn't remove a folder that is a process's working folder, so step out of it first.
    SetCurrentDirectoryA(old_folder.c_str());
    remove_tree(folder);
  }
  // RemoveDirectoryA only removes an empty folder, so the contents go first, depth first.
  static void remove_tree(const std::string& path) {
    for (const std::string& name : folder_names(path)) {
      std::string full = path + "\\" + name;
      if (GetFileAttributesA(full.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(full);
      else
        DeleteFileA(full.c_str());
    }
    RemoveDirectoryA(path.c_str());
  }
  static std::string full_name(const std::string& name) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    // On success GetFullPathNameA returns the length without the NUL; if the buffer is too small
    // it returns the size needed, which is not below sizeof full. Both that and 0 give an empty
    // string.
    return n > 0 && n < sizeof full ? std::string(full, n) : std::string();
  }
  std::string folder, old_folder;
};

using WindowsIdentity = scratch_folder;

TEST_F(WindowsIdentity, EverySpellingOfAFileIsThatFile) {
  write_file("input.txt", "data\n");
  ASSERT_TRUE(CreateDirectoryA("sub", nullptr));
  ASSERT_TRUE(CreateHardLinkA("other.txt", "input.txt", nullptr));
  const file_identity input = identity_of_name("input.txt");
  ASSERT_TRUE(input.known);
  const std::string spellings[] = {
      ".\\input.txt", "./input.txt", "INPUT.TXT", "Input.Txt", "sub\\..\\input.txt", "sub/../input.txt",
      "input.txt.", full_name("input.txt"), "\\\\?\\" + full_name("input.txt"), "other.txt",
  };
  for (const std::string& name : spellings)
    EXPECT_TRUE(same_file(identity_of_name(name.c_str()), input)) << name;
}

TEST_F(WindowsIdentity, ShortNameIsTheSameFile) {
  write_file("state_data_file.txt", "data\n");
  char short_name[MAX_PATH];
  DWORD n = GetShortPathNameA("state_data_file.txt", short_name, sizeof short_name);
  // Where short names are turned off, the call can succeed and hand back the long name, which
  // would prove nothing.
  if (n == 0 || std::string(short_name) == "state_data_file.txt")
    GTEST_SKIP() << "this file system gives no 8.3 short names";
  EXPECT_TRUE(same_file(identity_of_name(short_name), identity_of_name("state_data_file.txt"))) << short_name;
}

TEST_F(WindowsIdentity, DataStreamIsTheSameFile) {
  write_file("input.txt", "data\n");
  // Where the file system has no streams, "probe.txt:s" is a file of its own.
  write_file("probe.txt:s", "x");
  for (const std::string& name : folder_names("."))
    if (name == "probe.txt:s") GTEST_SKIP() << "this file system has no alternate data streams";
  // "::$DATA" spells out the unnamed stream, which is the file's ordinary content; "probe.txt:s"
  // is a further stream of probe.txt.
  EXPECT_TRUE(same_file(identity_of_name("input.txt::$DATA"), identity_of_name("input.txt")));
  EXPECT_TRUE(same_file(identity_of_name("probe.txt:s"), identity_of_name("probe.txt")));
}

TEST_F(WindowsIdentity, DistinctFilesDifferAndOnlyFilesAndFoldersAreKnown) {
  // Both files hold the same bytes, so only a comparison of identity, not of content, can tell
  // them apart.
  write_file("input.txt", "same\n");
  write_file("copy.txt", "same\n");
  ASSERT_TRUE(CreateDirectoryA("sub", nullptr));
  const file_identity input = identity_of_name("input.txt"), copy = identity_of_name("copy.txt");
  const file_identity here = identity_of_name("."), sub = identity_of_name("sub");
  ASSERT_TRUE(input.known && copy.known && here.known && sub.known);
  EXPECT_FALSE(same_file(input, copy));
  EXPECT_FALSE(same_file(here, sub));
  EXPECT_TRUE(same_file(here, identity_of_name(folder.c_str())));
  EXPECT_TRUE(same_file(here, identity_of_name("sub\\..")));
  // A file index of zero everywhere would make every file the same one.
  EXPECT_FALSE(input.index == 0 && copy.index == 0);
  // Device names, missing files, a missing folder and the empty name must all come back as not
  // known.
  for (const char* name : {"NUL", "nul", "CON", "missing.txt", "missing\\input.txt", ""})
    EXPECT_FALSE(identity_of_name(name).known) << name;
}

TEST_F(WindowsIdentity, OpenFilesHaveTheIdentityOfTheirName) {
  write_file("input.txt", "data\n");
  int handle = open_binary_file("input.txt");
  ASSERT_GE(handle, 0);
  EXPECT_TRUE(same_file(identity_of_open_file(handle), identity_of_name("input.txt")));
  EXPECT_TRUE(close_binary_file(handle));
  EXPECT_FALSE(identity_of_open_file(-1).known);

  // The stream is still open for writing while its name is looked up, so identity_of_name has to
  // work on a file in use.
  std::FILE* report = std::fopen("report.txt", "w");
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(same_file(identity_of_stream(report), identity_of_name("REPORT.TXT")));
  EXPECT_FALSE(same_file(identity_of_stream(report), identity_of_name("input.txt")));
  std::fclose(report);
}

using WindowsBinaryReading = scratch_folder;

TEST_F(WindowsBinaryReading, CtrlZAndCarriageReturnsAreData) {
  // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
  // and "cd" would become part of it.
  const std::string content = "@F\r\nab\x1a" "cd\r\nlast\x1a";
  write_file("data.txt", content);
  int handle = open_binary_file("data.txt");
  ASSERT_GE(handle, 0);
  std::string read;
  char block[4];  // smaller than the file: several reads
  long long got;
  while ((got = read_binary_block(handle, block, sizeof block)) > 0) read.append(block, static_cast<size_t>(got));
  // The loop ends on zero or on a negative result; only zero means the end of the file. The
  // content is 16 bytes, so it takes at least four blocks of 4 to get there.
  EXPECT_EQ(got, 0);
  EXPECT_EQ(read, content);
  EXPECT_TRUE(close_binary_file(handle));

  std::FILE* stream = open_binary_stream("data.txt");
  ASSERT_NE(stream, nullptr);
  // One buffer serves all the calls: it starts as null with capacity 0, read_whole_line provides
  // the memory, and the caller frees it once at the end.
  char* buffer = nullptr;
  std::size_t capacity = 0;
  std::vector<std::string> lines;
  long long n;
  while ((n = read_whole_line(stream, &buffer, &capacity)) >= 0) lines.emplace_back(buffer, static_cast<size_t>(n));
  std::free(buffer);
  std::fclose(stream);
  // Line ends are kept in the lines, and a last line without a line feed is still returned.
  EXPECT_EQ(lines, (std::vector<std::string>{"@F\r\n", "ab\x1a" "cd\r\n", "last\x1a"}));
}

TEST_F(WindowsBinaryReading, FoldersAndMissingFilesDoNotOpen) {
  ASSERT_TRUE(CreateDirectoryA("sub", nullptr));
  for (const char* name : {"sub", ".", "missing.txt"}) {
    EXPECT_EQ(open_binary_file(name), -1) << name;
    EXPECT_EQ(open_binary_stream(name), nullptr) << name;
  }
}

TEST(WindowsNames, SplitAtEitherSeparatorAndAfterADrive) {
  struct {
    const char* name;
    const char* folder;
    const char* last;
  } cases[] = {
      {"elements_race", ".", "elements_race"},
      {".\\elements_race", ".", "elements_race"},
      {"sub/x\\elements_race", "sub/x", "elements_race"},
      {"sub\\x/elements_race", "sub\\x", "elements_race"},
      {"C:elements_race", "C:.", "elements_race"},
      {"c:sub\\elements_race", "c:sub", "elements_race"},
      {"C:\\elements_race", "C:\\", "elements_race"},
      {"\\elements_race", "\\", "elements_race"},
      {"/elements_race", "/", "elements_race"},
      {"\\\\?\\C:\\d\\elements_race", "\\\\?\\C:\\d", "elements_race"},
      {"\\\\?\\C:\\elements_race", "\\\\?\\C:\\", "elements_race"},
      {"\\\\?\\C:\\d/elements_race", "\\\\?\\C:\\", "d/elements_race"},  // no / in this form
      {"sub\\", "sub", ""},
  };
  for (const auto& c : cases) {
    std::string folder, last;
    split_file_name(c.name, &folder, &last);
    EXPECT_EQ(folder, c.folder) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
  }
}

TEST(WindowsNames, ComparedAsWindowsComparesThem) {
  struct {
    const char* last;
    bool same;
  } cases[] = {
      {"elements_race", true},         {"ELEMENTS_RACE", true},    {"Elements_Race", true},
      {"elements_race.", true},        {"elements_race. .", true}, {"elements_race:x", true},
      {"elements_race::$DATA", true},  {"elements_rac", false},    {"elements_race.txt", false},
      {"xelements_race", false},       {".elements_race", false},  {"elements_race_", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(names_file(c.last, "elements_race"), c.same) << c.last;
}

TEST(WindowsConsole, MissingStandardInputIsTheNullDevice) {
  // The handle must be made invalid before prepare_console_streams runs, since that call is what
  // has to replace it.
  SetStdHandle(STD_INPUT_HANDLE, INVALID_HANDLE_VALUE);
  prepare_console_streams();
  int fd = _fileno(stdin);
  ASSERT_GE(fd, 0);
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  EXPECT_EQ(GetFileType(handle), static_cast<DWORD>(FILE_TYPE_CHAR));
  // A console is a character device too; the immediate end of file without an error is what marks
  // the null device.
  EXPECT_EQ(std::getc(stdin), EOF);
  EXPECT_FALSE(std::ferror(stdin));
}

using WindowsFolders = scratch_folder;

TEST_F(WindowsFolders, FolderOfADriveRelativeNameIsThatDrivesWorkingFolder) {
  const std::string drive = folder.substr(0, 2);  // the drive of the working folder, "Z:"
  // Stops the test when the temporary folder is not on a drive letter, as with a network path.
  ASSERT_EQ(drive[1], ':');
  std::string in_folder, last;
  split_file_name(drive + "elements_race", &in_folder, &last);
  EXPECT_TRUE(same_file(identity_of_name(in_folder.c_str()), identity_of_name(".")));
  // With a backslash after the drive the name lies in the drive's root: a folder that exists, but
  // not the scratch folder.
  split_file_name(drive + "\\elements_race", &in_folder, &last);
  EXPECT_FALSE(same_file(identity_of_name(in_folder.c_str()), identity_of_name(".")));
  EXPECT_TRUE(identity_of_name(in_folder.c_str()).known) << in_folder;
}

using WindowsOutputTargets = scratch_folder;

// Opens a target for `name` and writes `text` (as text: "\n" becomes CR LF).
output_target* open_with_text(const char* name, const std::string& text) {
  std::FILE* stream = nullptr;
  // Returns null if the target can't be opened. Otherwise the caller has to finish the target by
  // renaming, committing or discarding it.
  output_target* t = open_output_target(name, &stream);
  if (!t) return nullptr;
  // Has to come before the first write: a file written in place keeps its old text until this
  // call.
  start_output_target(t);
  std::fputs(text.c_str(), stream);
  return t;
}

TEST_F(WindowsOutputTargets, SyncedTogetherThenAllRenamed) {
  write_file("a.txt", "old a\r\n");
  write_file("b.txt", "old b\r\n");
  output_target* targets[3] = {open_with_text("a.txt", "new a\n"), open_with_text("b.txt", "new b\n"),
                               open_with_text("c.txt", "new c\n")};
  for (output_target* t : targets) {
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(writes_in_place(t));
    EXPECT_TRUE(sync_output_target(t));
  }
  // Synced, not yet renamed: every name holds what it held.
  EXPECT_EQ(read_whole_file("a.txt"), "old a\r\n");
  EXPECT_EQ(read_whole_file("b.txt"), "old b\r\n");
  EXPECT_EQ(read_whole_file("c.txt"), "<missing>");
  // The result is the number of targets renamed, here all three.
  EXPECT_EQ(rename_output_targets(targets, 3), 3u);
  EXPECT_EQ(read_whole_file("a.txt"), "new a\r\n");
  EXPECT_EQ(read_whole_file("b.txt"), "new b\r\n");
  EXPECT_EQ(read_whole_file("c.txt"), "new c\r\n");
  // Counting the names shows that the temporary files are gone as well as that the three outputs
  // exist.
  EXPECT_EQ(folder_names(folder).size(), 3u) << "a temporary file is left";
}

TEST_F(WindowsOutputTargets, DiscardedAfterTheSyncLeavesTheEarlierFile) {
  write_file("a.txt", "old a\r\n");
  output_target* synced = open_with_text("a.txt", "new a\n");
  // This one is discarded without a sync, so both states are covered; b.txt must not appear at
  // all.
  output_target* other = open_with_text("b.txt", "new b\n");
  ASSERT_NE(synced, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(sync_output_target(synced));
  discard_output_target(synced);
  discard_output_target(other);
  EXPECT_EQ(read_whole_file("a.txt"), "old a\r\n");
  EXPECT_EQ(folder_names(folder), std::vector<std::string>{"a.txt"});
}

TEST_F(WindowsOutputTargets, AFileWrittenInPlaceKeepsItsTextUntilStarted) {
  write_file("t.csv", "old\r\n");
  // Renaming a new file over t.csv would leave also.csv with the old text, so a file with a second
  // name is expected to be written in place.
  if (!CreateHardLinkA("also.csv", "t.csv", nullptr)) GTEST_SKIP() << "this file system has no hard links";
  std::FILE* stream = nullptr;
  output_target* t = open_output_target("t.csv", &stream);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(writes_in_place(t));
  // Opening alone must not empty the file, and discarding before the start must leave it whole.
  EXPECT_EQ(read_whole_file("t.csv"), "old\r\n");
  discard_output_target(t);
  EXPECT_EQ(read_whole_file("t.csv"), "old\r\n");

  t = open_with_text("t.csv", "new\n");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(commit_output_target(t));
  EXPECT_EQ(read_whole_file("t.csv"), "new\r\n");
  // The second name shows the new text too, so the link between the two names has survived.
  EXPECT_EQ(read_whole_file("also.csv"), "new\r\n");
}

}  // namespace
