// SHA-256 against the examples of FIPS 180-4 and lengths around a block's end.
#include <gtest/gtest.h>

#include <string>

#include "tools/dimctl/site/sha256.h"

namespace {

// Hashes each text in one call and compares the result with a known lower-case hex digest. Lengths
// probe the padding: 55 bytes plus the 0x80 byte and the 8-byte length fill one 64-byte block
// exactly, while 64 bytes push all the padding into a second.
TEST(Sha256, StandardVectors) {
  struct Case {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 448 bits: the padding needs a second block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
  };
  // A failure prints the length, which is different in each case, because the text can be a
  // million bytes long.
  for (const Case& c : cases) EXPECT_EQ(dimctl::Sha256Hex(c.text.data(), c.text.size()), c.digest) << c.text.size();
}

}  // namespace
