#include "model/update/UpdateFeed.h"

#include <gtest/gtest.h>

#include <string>

#include "model/core/FormatError.h"
#include "model/update/SemanticVersion.h"

namespace pelmorant {
namespace {

SemanticVersion ParsedVersion(const std::string& text) { return SemanticVersion::Parse(text).value(); }

TEST(SemanticVersionTest, ParsesOnlySemanticVersions) {
  const struct {
    const char* Text;
    std::optional<std::string> Normal;
  } cases[] = {
      {"1.2.3", "1.2.3"},           {"0.1.0", "0.1.0"},
      {"1.2.3-rc.1", "1.2.3-rc.1"}, {"1.2.3+build.7", "1.2.3"},
      {"1.2", std::nullopt},        {"1.2.3.4", std::nullopt},
      {"01.2.3", std::nullopt},     {"1.2.x", std::nullopt},
      {"1.2.3-", std::nullopt},     {"1.2.3-a..b", std::nullopt},
      {"", std::nullopt},           {"../1.2.3", std::nullopt},
      {"1.2.3-01", std::nullopt},   {"99999999999999999999.0.0", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<SemanticVersion> version = SemanticVersion::Parse(c.Text);
    EXPECT_EQ(version ? std::optional(version->Text()) : std::nullopt, c.Normal) << c.Text;
  }
}

TEST(SemanticVersionTest, OrdersByPrecedence) {
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                             "1.1.0",       "2.0.0",         "10.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(ParsedVersion(ascending[i]), ParsedVersion(ascending[i + 1]))
        << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_EQ(ParsedVersion("1.2.3+a"), ParsedVersion("1.2.3+b"));
}

const std::string kFeedTestDigest(64, 'a');

std::string FeedTestRelease(const std::string& version) {
  return R"({"version": ")" + version + R"(", "archive": "https://example.invalid/p-)" + version +
         R"(.zip", "size": 10, "sha256": ")" + kFeedTestDigest + R"("})";
}

TEST(UpdateFeedTest, TheNewestStrictlyNewerReleaseCounts) {
  const std::vector<UpdateRelease> releases =
      UpdateFeed::Parse(R"({"releases": [)" + FeedTestRelease("1.0.0") + "," + FeedTestRelease("1.3.0-rc.1") + "," +
                        FeedTestRelease("1.2.0") + "," + FeedTestRelease("0.9.0") + "]}");
  ASSERT_EQ(releases.size(), 4u);
  EXPECT_EQ(releases[0], (UpdateRelease{"1.0.0", "https://example.invalid/p-1.0.0.zip", 10, kFeedTestDigest}));
  const struct {
    const char* Current;
    std::optional<std::string> Newest;
  } cases[] = {{"0.1.0", "1.3.0-rc.1"}, {"1.3.0-rc.1", std::nullopt}, {"1.3.0", std::nullopt}, {"1.2.9", "1.3.0-rc.1"}};
  for (const auto& c : cases) {
    const std::optional<UpdateRelease> newest = UpdateFeed::Newest(releases, ParsedVersion(c.Current));
    EXPECT_EQ(newest ? std::optional(newest->Version) : std::nullopt, c.Newest) << c.Current;
  }
}

TEST(UpdateFeedTest, RefusesADocumentThatIsNoFeed) {
  const std::string cases[] = {
      "not json",
      "{}",
      R"({"releases": [{"version": "one", "archive": "a", "size": 10, "sha256": ")" + kFeedTestDigest + R"("}]})",
      R"({"releases": [{"version": "1.0.0", "archive": "a", "size": 0, "sha256": ")" + kFeedTestDigest + R"("}]})",
      R"({"releases": [{"version": "1.0.0", "archive": "a", "size": 10, "sha256": "abc"}]})",
      R"({"releases": [{"version": "1.0.0", "size": 10, "sha256": ")" + kFeedTestDigest + R"("}]})",
  };
  for (const std::string& text : cases) EXPECT_THROW(UpdateFeed::Parse(text), FormatError) << text;
}

}  // namespace
}  // namespace pelmorant
