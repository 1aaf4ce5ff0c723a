/*
 * Runs the updater against a local HTTP server, through the stages of creation, check, download
 * and apply at exit. Create either returns an updater or a line saying why updates are off;
 * CheckAsync then names a newer version, DownloadAsync fetches and verifies its archive into the
 * packages folder, and ApplyAtExit reports whether there was something to apply. Updaters made in
 * the same test share that folder, so what one has downloaded is found by the next.
 */
#include "viewmodels/services/Updater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/ThreadPool.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/Sha256Text.h"
#include "support/TempFolder.h"
#include "support/ZipBuilder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::Sha256Text;

// Member order matters: the strings are declared before server_, so they exist when the
// constructor registers them and outlive the server that reads them.
class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() {
    // The feeds are still empty here. Tests fill them later, because a release entry needs the
    // running server's address, so the server has to read the string at request time, not copy it
    // now.
    server_.Serve("/feed.json", feed_);
    server_.Serve("/current.json", currentFeed_);
    server_.Serve("/pelmorant-1.2.0.zip", archive_);
    server_.Start();
  }

  UpdaterSettings Settings(const std::string& feedRoute = "/feed.json") const {
    // These settings describe an installed copy: Program lies under InstallPrefix, and CanWrite
    // says yes without looking, so the prefix need not exist on disk. Version 1.1.0 sits between
    // the 1.0.0 and 1.2.0 that the feeds offer.
    return UpdaterSettings{.FeedUrl = feedRoute.empty() ? "" : server_.Url(feedRoute),
                           .CurrentVersion = "1.1.0",
                           .Program = temp_ / "prefix" / "bin" / "pelmorant",
                           .InstallPrefix = temp_ / "prefix",
                           .HookProgram = "/nonexistent/hook",
                           .PackagesFolder = temp_ / "packages",
                           .WaitFor = 1,
                           .CanWrite = [](const fs::path&) { return true; }};
  }

  std::shared_ptr<Updater> Make(UpdaterSettings settings) {
    auto [updater, line] = Updater::Create(std::move(settings), client_, pool_);
    // When creation is refused, the updater is null and the line holds the reason, which is
    // printed with the failure.
    EXPECT_TRUE(updater) << line;
    return updater;
  }

  // Builds one release object for a feed. The archive address and size are the real ones whatever
  // the version, so a test that passes another digest gets a release that is wrong in that one
  // respect.
  std::string Release(const std::string& version, const std::string& digest) const {
    return R"({"version": ")" + version + R"(", "archive": ")" + server_.Url("/pelmorant-1.2.0.zip") +
           R"(", "size": )" + std::to_string(archive_.size()) + R"(, "sha256": ")" + digest + R"("})";
  }

  testing::TempFolder temp_;
  const std::string archive_ = testing::ZipBuilder().File("bin/pelmorant", "new program", 0100755).Bytes();
  std::string feed_;
  std::string currentFeed_;
  testing::LocalHttpServer server_;
  std::shared_ptr<const HttpClient> client_ = std::make_shared<HttpClient>();
  ThreadPool pool_{1};
};

TEST_F(UpdaterTest, CreationSaysWhyUpdatesAreOff) {
  const struct {
    const char* Name;
    std::function<void(UpdaterSettings&)> Change;
    std::string Line;
  } cases[] = {
      {"no feed", [](UpdaterSettings& s) { s.FeedUrl.clear(); }, "Updates off: this build has no update feed."},
      {"not installed", [](UpdaterSettings& s) { s.Program = "/elsewhere/build/pelmorant"; },
       "Updates off: not an installed copy (feed FEED)."},
      {"unwritable prefix", [](UpdaterSettings& s) { s.CanWrite = [](const fs::path&) { return false; }; },
       "Updates off: this user cannot write to the installation folder PREFIX (feed FEED)."},
      {"http off loopback", [](UpdaterSettings& s) { s.FeedUrl = "http://example.invalid/feed.json"; },
       "Updates off: the update feed is not an https address (feed http://example.invalid/feed.json)."},
      {"installed", [](UpdaterSettings&) {}, "Updates on: feed FEED, installed 1.1.0."},
  };
  for (const auto& c : cases) {
    UpdaterSettings settings = Settings();
    c.Change(settings);
    std::string expected = c.Line;
    // The server's address and the temporary folder are known only at run time, so the table holds
    // the markers FEED and PREFIX. The search is case-sensitive, so the lowercase feed in the
    // wording and in the example address is left alone.
    if (const auto at = expected.find("FEED"); at != std::string::npos)
      expected.replace(at, 4, server_.Url("/feed.json"));
    if (const auto at = expected.find("PREFIX"); at != std::string::npos)
      expected.replace(at, 6, (temp_ / "prefix").string());
    const auto [updater, line] = Updater::Create(std::move(settings), client_, pool_);
    EXPECT_EQ(line, expected) << c.Name;
    EXPECT_EQ(updater != nullptr, std::string(c.Name) == "installed") << c.Name;
  }
  // Creation decides from the settings alone and never contacts the feed.
  EXPECT_EQ(server_.Requests(), 0);
}

// With 1.1.0 installed, the first feed gives 1.2.0 and passes over 1.0.0. The second feed lists
// 1.1.0 itself, and an equal version is no update.
TEST_F(UpdaterTest, ACheckGivesTheNewerVersionOrNone) {
  feed_ = R"({"releases": [)" + Release("1.2.0", Sha256Text(archive_)) + "," + Release("1.0.0", Sha256Text(archive_)) +
          "]}";
  currentFeed_ = R"({"releases": [)" + Release("1.1.0", Sha256Text(archive_)) + "]}";
  EXPECT_EQ(SyncWait(Make(Settings())->CheckAsync()), "1.2.0");
  EXPECT_EQ(SyncWait(Make(Settings("/current.json"))->CheckAsync()), std::nullopt);
  const std::shared_ptr<Updater> nothing = Make(Settings("/current.json"));
  // Downloading without a found update does nothing and does not throw, and ApplyAtExit then
  // returns false.
  SyncWait(nothing->DownloadAsync());
  EXPECT_FALSE(nothing->ApplyAtExit(true, {}));
  // An unreachable feed is an error, kept distinct from the empty answer that means up to date.
  EXPECT_THROW(SyncWait(Make(Settings("/missing.json"))->CheckAsync()), std::runtime_error);
}

// The size matches the archive, so the digest is what fails. The check still succeeds, since the
// bytes are first compared at download; afterwards neither the archive nor update.json may remain,
// or a later start could take the package for a ready one.
TEST_F(UpdaterTest, AWrongDigestLeavesNothingPending) {
  feed_ = R"({"releases": [)" + Release("1.2.0", Sha256Text("other bytes")) + "]}";
  const std::shared_ptr<Updater> updater = Make(Settings());
  ASSERT_EQ(SyncWait(updater->CheckAsync()), "1.2.0");
  EXPECT_THROW(SyncWait(updater->DownloadAsync()), std::runtime_error);
  EXPECT_FALSE(updater->ApplyAtExit(false, {}));
  EXPECT_FALSE(fs::exists(temp_ / "packages" / "pelmorant-1.2.0.zip"));
  EXPECT_FALSE(fs::exists(temp_ / "packages" / "update.json"));
}

TEST_F(UpdaterTest, ADownloadedPackageIsReadyAtTheNextStartWithoutAskingTheFeed) {
  feed_ = R"({"releases": [)" + Release("1.2.0", Sha256Text(archive_)) + "]}";
  const std::shared_ptr<Updater> first = Make(Settings());
  ASSERT_EQ(SyncWait(first->CheckAsync()), "1.2.0");
  SyncWait(first->DownloadAsync());
  EXPECT_EQ(testing::ReadText(temp_ / "packages" / "pelmorant-1.2.0.zip"), archive_);
  const int requests = server_.Requests();

  const std::shared_ptr<Updater> next = Make(Settings());
  EXPECT_EQ(SyncWait(next->CheckAsync()), "1.2.0");
  // The count taken after the download has not moved, so the second updater got 1.2.0 from the
  // packages folder.
  EXPECT_EQ(server_.Requests(), requests);

  // Once this version runs, the package is not newer and goes.
  UpdaterSettings updated = Settings("/current.json");
  updated.CurrentVersion = "1.2.0";
  currentFeed_ = R"({"releases": []})";
  EXPECT_EQ(SyncWait(Make(std::move(updated))->CheckAsync()), std::nullopt);
  EXPECT_FALSE(fs::exists(temp_ / "packages" / "pelmorant-1.2.0.zip"));
}

TEST_F(UpdaterTest, AnArchiveOffLoopbackOverHttpIsRefused) {
  // The digest has the 64 hex digits of a SHA-256 and the feed itself is local. The version is
  // therefore still announced, and the refusal comes at download.
  feed_ = R"({"releases": [{"version": "1.2.0", "archive": "http://example.invalid/p.zip", "size": 10, "sha256": ")" +
          std::string(64, 'a') + R"("}]})";
  const std::shared_ptr<Updater> updater = Make(Settings());
  ASSERT_EQ(SyncWait(updater->CheckAsync()), "1.2.0");
  EXPECT_THROW(SyncWait(updater->DownloadAsync()), std::runtime_error);
  EXPECT_FALSE(updater->ApplyAtExit(false, {}));
}

// Both --minimized flags go, not just the first, and the other arguments keep their order. The
// login entry passes that flag to start without a window, which is not wanted after an update.
TEST(UpdaterRestartTest, TheRestartedProgramOpensItsWindow) {
  EXPECT_EQ(Updater::RestartArguments({"--minimized", "--data-dir", "/d", "--minimized"}),
            (std::vector<std::string>{"--data-dir", "/d"}));
}

}  // namespace
}  // namespace pelmorant
