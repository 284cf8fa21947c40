// SHA-256 of the platform layer against the published test vectors (FIPS
// 180-2 and its examples), given whole and cut into uneven pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/platform.h"

namespace {

// Returns the lowercase hex digest of data fed to one running digest in chunks of piece bytes, the
// last one shorter when the length does not divide evenly. The piece must be above zero, or the
// loop would not advance.
std::string digest_in_pieces(const std::string& data, size_t piece) {
  sha256_digest* digest = start_sha256_digest();
  EXPECT_NE(digest, nullptr);
  // EXPECT_NE only records the failure, so the early return keeps a null digest out of the calls
  // below.
  if (!digest) return {};
  // Empty data never enters the loop, so that case checks a digest finished without any bytes
  // added.
  for (size_t at = 0; at < data.size(); at += piece)
    add_to_sha256_digest(digest, data.data() + at, std::min(piece, data.size() - at));
  unsigned char out[sha256_digest_size];
  EXPECT_TRUE(finish_sha256_digest(digest, out));
  std::string hex;
  for (unsigned char b : out) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 15];
  }
  return hex;
}

TEST(Sha256, GivesThePublishedDigestsHoweverTheBytesAreCut) {
  struct vector_case {
    std::string data;
    const char* digest;
  };
  const vector_case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const vector_case& c : cases) {
    // A piece of 1000000 passes each input whole. With 65537 the million bytes go in as 15 full
    // pieces and one of 16945.
    for (size_t piece : {size_t{1000000}, size_t{1}, size_t{7}, size_t{64}, size_t{65537}}) {
      if (piece == 1 && c.data.size() > 1000) continue;
      SCOPED_TRACE(std::to_string(c.data.size()) + " bytes in pieces of " + std::to_string(piece));
      EXPECT_EQ(digest_in_pieces(c.data, piece), c.digest);
    }
  }
}

}  // namespace
