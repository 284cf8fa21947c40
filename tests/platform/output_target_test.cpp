// Output files of the platform layer that grow large enough to be written
// and synced on the way, beside the run: every byte in the order given,
// whether it went straight to the file or through the stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/run_support.h"

namespace {

// Text of a piece numbered `n`, of `size` bytes, that tells where it came from.
std::string make_piece(int n, size_t size) {
  std::string text(1, '<');
  text.append(std::to_string(n)).push_back('>');
  while (text.size() < size) text += static_cast<char>('a' + (text.size() + static_cast<size_t>(n)) % 26);
  text.resize(size);
  return text;
}

// Writes about 24 MB: straight pieces of uneven sizes, each made before any
// is written so that they follow one another closely, with text through the
// stream now and then; returns what was written.
std::string write_large_output(output_target* target, std::FILE* stream) {
  std::vector<std::string> pieces;
  for (size_t size = 0; size < (size_t{24} << 20); size += pieces.back().size())
    pieces.push_back(make_piece(static_cast<int>(pieces.size()),
                                pieces.size() % 5 == 0 ? 1 << 20 : 65536 + pieces.size() * 37));
  std::string all;
  for (size_t n = 0; n < pieces.size(); ++n) {
    EXPECT_TRUE(write_output_bytes(target, pieces[n].data(), pieces[n].size()));
    all += pieces[n];
    if (n % 7 == 3) {
      std::string line = "through the stream " + std::to_string(n) + "\n";
      std::fwrite(line.data(), 1, line.size(), stream);
      all += line;
    }
  }
  return all;
}

// Opens `name`, which holds an earlier file, to be written anew.
output_target* open_over_earlier_file(const std::string& name, std::FILE** stream) {
  write_file(name, "an earlier file\n");
  output_target* target = open_output_target(name.c_str(), stream);
  if (target) start_output_target(target);
  return target;
}

TEST(OutputTarget, ALargeOutputHoldsEveryByteInOrderOnceInPlace) {
  scratch_dir dir;
  const std::string name = dir.file("large.txt");
  std::FILE* stream = nullptr;
  output_target* target = open_over_earlier_file(name, &stream);
  ASSERT_NE(target, nullptr);
  std::fputs("first, through the stream\n", stream);
  std::string all = "first, through the stream\n" + write_large_output(target, stream);
  std::fputs("last, through the stream\n", stream);
  all += "last, through the stream\n";
  EXPECT_EQ(read_file(name), "an earlier file\n") << "changed before it was put in place";
  ASSERT_TRUE(commit_output_target(target));
  std::string written = read_file(name);
  ASSERT_EQ(written.size(), all.size());
  EXPECT_TRUE(written == all) << "bytes out of order";
}

TEST(OutputTarget, ALargeOutputDiscardedLeavesTheEarlierFile) {
  scratch_dir dir;
  const std::string name = dir.file("large.txt");
  std::FILE* stream = nullptr;
  output_target* target = open_over_earlier_file(name, &stream);
  ASSERT_NE(target, nullptr);
  write_large_output(target, stream);
  discard_output_target(target);
  EXPECT_EQ(read_file(name), "an earlier file\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "large.txt") << "left behind";
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
