#include "run/input.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/run_support.h"

namespace {

// The lines of a file as the data format has them, worked out on their own:
// every line feed ends a line, a file's last line may lack one, a carriage
// return before the line feed belongs to the line end, at most the first
// 256 characters are kept and the text ends at its first NUL.
std::vector<std::string> split_lines(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t nl = content.find('\n', start);
    size_t stop = nl == std::string::npos ? content.size() : nl;
    std::string line = content.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 256) line.resize(256);
    line = line.substr(0, line.find('\0'));
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Runs of lines of one length (where the reader looks first for the next
// line's end) broken by lines that trap that look: a line feed or a NUL
// before the usual end while a line feed sits at it too, a carriage return
// before the usual end, shorter and longer lines, lines past 256
// characters; sometimes ending without a line feed. Over 2 MB, so that
// lines run across the reader's windows.
std::string make_trap_file(unsigned seed, bool last_line_ended) {
  std::mt19937 random(seed);
  auto text = [&](size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = "0123456789 ab\t"[random() % 14];
    return s;
  };
  std::string content;
  size_t usual = 197;
  while (content.size() < 2300000) {
    switch (random() % 12) {
      case 0: {  // a line feed early, and one where the usual line's would be
        std::string s = text(usual);
        s[random() % usual] = '\n';
        content += s + "\n";
        break;
      }
      case 1: {  // a NUL before the usual end
        std::string s = text(usual);
        s[random() % usual] = '\0';
        content += s + "\n";
        break;
      }
      case 2:  // carriage returns: the line end, within the line, bare
        content += text(usual - 1) + "\r\n" + text(5) + "\r" + text(usual > 6 ? usual - 6 : 1) + "\n";
        break;
      case 3:  // another usual length
        usual = std::vector<size_t>{1, 15, 16, 31, 32, 33, 111, 197, 256, 257, 300}[random() % 11];
        break;
      case 4:
        content += "\n";
        break;
      default:
        content += text(usual) + "\n";
    }
  }
  if (!last_line_ended) content += text(usual / 2 + 1);
  return content;
}

// The reader hands out the lines, their numbers and first characters of the
// independent split, at every level the processor runs.
TEST(InputFile, ReadsTheLinesOfTheFormat) {
  scratch_dir dir;
  const std::string path = dir.file("input.txt");
  const simd_level levels[] = {simd_level::scalar, simd_level::sse2, simd_level::avx2};
  for (unsigned seed : {1u, 2u}) {
    const std::string content = make_trap_file(seed, seed % 2 == 0);
    write_file(path, content);
    const std::vector<std::string> expected = split_lines(content);
    for (simd_level level : levels) {
      if (level > find_widest_simd_level()) continue;
      input_file in;
      ASSERT_EQ(open_input_file(in, path.c_str()), 1);
      in.simd = level;
      size_t n = 0;
      while (read_next_line(in)) {
        ASSERT_LT(n, expected.size()) << "seed " << seed;
        const std::string got(in.line.data, static_cast<size_t>(in.line.length));
        ASSERT_EQ(got, expected[n]) << "seed " << seed << " level " << static_cast<int>(level) << " line " << n + 1;
        ASSERT_EQ(in.line_number, static_cast<long long>(n + 1));
        ASSERT_EQ(in.first_char, got.empty() ? 0 : got[0]);
        ++n;
      }
      EXPECT_FALSE(input_read_failed(in));
      EXPECT_EQ(n, expected.size()) << "seed " << seed;
    }
  }
}

}  // namespace
