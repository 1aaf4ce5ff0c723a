#include "model/addons/HttpAddOnDownloads.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmorant {
namespace {

TEST(HttpAddOnDownloadsTest, TheBaseAddressEndsInOneSlashAndNoAddressStaysEmpty) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://example.com/updates", "https://example.com/updates/"},
      {"https://example.com/updates///", "https://example.com/updates/"},
      {"", ""},
      {"///", ""},
  };
  for (const auto& [address, base] : cases) EXPECT_EQ(HttpAddOnDownloads::BaseAddress(address), base) << address;
}

TEST(HttpAddOnDownloadsTest, PathSegmentsKeepOnlyUnreservedCharactersAsTheyAre) {
  const std::pair<std::string, std::string> cases[] = {
      {"addons/ai/600f/modnet.onnx", "addons/ai/600f/modnet.onnx"},
      {"addons/pets/1/cat/fall Asleep~_-.webp", "addons/pets/1/cat/fall%20Asleep~_-.webp"},
      {"a/b?c#d%e", "a/b%3Fc%23d%25e"},
      {"caf\xc3\xa9", "caf%C3%A9"},
  };
  for (const auto& [path, escaped] : cases) EXPECT_EQ(HttpAddOnDownloads::EscapedPath(path), escaped) << path;
}

}  // namespace
}  // namespace pelmorant
