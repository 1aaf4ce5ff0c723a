#include "platform/crypto/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/core/PlatformError.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

std::span<const std::byte> Bytes(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

TEST(Sha256Test, GivesTheStandardDigestsInLowerCase) {
  struct Case {
    std::string text;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    Sha256 hash;
    hash.Update(Bytes(c.text));
    EXPECT_EQ(hash.HexDigest(), c.digest) << c.text.size() << " bytes";
  }
}

TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  Sha256 hash;
  for (std::size_t at = 0; at < text.size(); at += 5) hash.Update(Bytes(std::string_view(text).substr(at, 5)));
  EXPECT_EQ(hash.HexDigest(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256Test, HashesAWholeFile) {
  const testing::TempFolder folder;
  testing::WriteText(folder / "big", testing::PatternText(200'000));
  Sha256 hash;
  hash.Update(Bytes(testing::PatternText(200'000)));
  EXPECT_EQ(Sha256OfFile(folder / "big"), hash.HexDigest());
  EXPECT_THROW(Sha256OfFile(folder / "none"), PlatformError);
}

}  // namespace
}  // namespace pelmorant
