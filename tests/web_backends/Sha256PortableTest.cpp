/*
 * Compares SHA-256 digests with known values, feeding each input whole, then in uneven pieces, and
 * finally using one hasher twice.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/content/Sha256.h"

namespace sky {
namespace {

TEST(Sha256Portable, KnownDigestsInOnePieceAndInPieces) {
  struct Case {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(Sha256::Of(c.input)), c.hex) << c.input.size() << " bytes";
    // Pieces that straddle the 64-byte blocks at every offset.
    Sha256 hash;
    // The step runs 1, 2, up to 97 and then back to 1, because 97 % 97 + 1 is 1. For "abc" the
    // pieces are 1 and 2 bytes long, and min trims the last piece to what is left. The empty input
    // never enters the loop, so Finish is also tried without any Update.
    for (size_t at = 0, step = 1; at < c.input.size(); at += step, step = step % 97 + 1)
      hash.Update(c.input.data() + at, std::min(step, c.input.size() - at));
    EXPECT_EQ(ToHex(hash.Finish()), c.hex) << c.input.size() << " bytes in pieces";
  }
  Sha256 reused;
  reused.Update("abc");
  reused.Finish();
  // No reset comes in between: had the first "abc" lingered, this would be the digest of "abcabc".
  reused.Update("abc");
  EXPECT_EQ(ToHex(reused.Finish()), cases[1].hex) << "Finish starts a new digest";
}

}  // namespace
}  // namespace sky
