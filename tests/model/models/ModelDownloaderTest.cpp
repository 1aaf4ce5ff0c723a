#include "model/models/ModelDownloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/Cancellation.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"
#include "platform/core/FileWriter.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/Sha256Text.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::PatternText;
using testing::ReadText;
using testing::Sha256Text;
using testing::WriteText;

class ModelDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Serve("/file", content_);
    server_.ServeCutShort("/short", content_, content_.size() / 2);
    server_.ServeWithoutLength("/unsized", content_, 40000);
    server_.ServeStalling("/stalls", content_, 1000);
    server_.Start();
  }

  ModelFile File(const std::string& route) const {
    return ModelFile{"the test model", server_.Url(route), Sha256Text(content_),
                     static_cast<std::int64_t>(content_.size()), temp_ / "Models" / "Text" / "model.gguf"};
  }

  Result<fs::path> Ensure(const ModelFile& file, std::stop_token cancel = {}) {
    return ModelDownloader::Ensure(
        file, client_, [&](double p) { progress_.push_back(p); }, cancel);
  }

  bool NothingLeft(const ModelFile& file) const { return !fs::exists(file.Path) && !fs::exists(PartPath(file.Path)); }

  const std::string content_ = PatternText(300000);
  testing::TempFolder temp_;
  testing::LocalHttpServer server_;
  HttpClient client_;
  std::vector<double> progress_;
};

TEST_F(ModelDownloaderTest, DownloadsIntoPlaceWithProgressReachingOne) {
  const ModelFile file = File("/file");
  const Result<fs::path> result = Ensure(file);
  ASSERT_TRUE(result.Ok()) << *result.Error();
  EXPECT_EQ(result.Value(), file.Path);
  EXPECT_EQ(ReadText(file.Path), content_);
  EXPECT_FALSE(fs::exists(PartPath(file.Path)));
  ASSERT_GE(progress_.size(), 2u);
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_GT(progress_.front(), 0.0);
  EXPECT_EQ(progress_.back(), 1.0);
}

TEST_F(ModelDownloaderTest, TheTaskDownloadsOnThePool) {
  ThreadPool pool(1, "Test pool");
  const ModelFile file = File("/file");
  bool onPool = true;
  const Result<fs::path> result = SyncWait(ModelDownloader::EnsureAsync(
      file, client_, [&](double) { onPool = onPool && pool.IsPoolThread(); }, {}, pool));
  ASSERT_TRUE(result.Ok()) << *result.Error();
  EXPECT_EQ(ReadText(file.Path), content_);
  EXPECT_TRUE(onPool);
}

TEST_F(ModelDownloaderTest, FailuresLeaveNoFileBehind) {
  struct Case {
    std::string route;
    std::string sha256;
    std::int64_t sizeChange;
    std::string error;
  };
  const std::string damaged = "Couldn't download the test model: the file arrived damaged or changed. Try again.";
  const Case cases[] = {
      {"/missing", "", 0, "Couldn't download the test model: the server answered 404 Not Found. Try again later."},
      {"/short", "", 0, damaged},
      {"/file", Sha256Text("other bytes"), 0, damaged},
      // A body longer than the published size fails at its first extra byte.
      {"/file", "", -1, damaged},
  };
  for (const Case& c : cases) {
    ModelFile file = File(c.route);
    file.Size += c.sizeChange;
    if (!c.sha256.empty()) file.Sha256 = c.sha256;
    const Result<fs::path> result = Ensure(file);
    EXPECT_EQ(result.Error(), c.error) << c.route;
    EXPECT_TRUE(NothingLeft(file)) << c.route;
  }
}

TEST_F(ModelDownloaderTest, WithoutContentLengthProgressRunsAgainstTheSizeAndStopsAtOne) {
  const ModelFile file = File("/unsized");
  const Result<fs::path> result = Ensure(file);
  ASSERT_TRUE(result.Ok()) << *result.Error();
  EXPECT_EQ(ReadText(file.Path), content_);
  ASSERT_GE(progress_.size(), 4u);
  EXPECT_LT(progress_.front(), 1.0);
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_TRUE(std::all_of(progress_.begin(), progress_.end(), [](double p) { return p > 0 && p <= 1; }));
  EXPECT_EQ(progress_.back(), 1.0);
}

TEST_F(ModelDownloaderTest, AnUpperCaseDigestStillMatches) {
  ModelFile file = File("/file");
  std::transform(file.Sha256.begin(), file.Sha256.end(), file.Sha256.begin(),
                 [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
  EXPECT_TRUE(Ensure(file).Ok());
  EXPECT_EQ(ReadText(file.Path), content_);
}

TEST_F(ModelDownloaderTest, CancellingDeletesThePartFileAndEndsAsCancelled) {
  const ModelFile file = File("/stalls");
  std::stop_source stop;
  EXPECT_THROW(ModelDownloader::Ensure(
                   file, client_, [&](double) { stop.request_stop(); }, stop.get_token()),
               OperationCanceled);
  EXPECT_TRUE(NothingLeft(file));
}

TEST_F(ModelDownloaderTest, ALeftoverPartFileIsWrittenAgainFromItsFirstByte) {
  const ModelFile file = File("/file");
  WriteText(PartPath(file.Path), PatternText(500000) + "left from a broken run");
  ASSERT_TRUE(Ensure(file).Ok());
  EXPECT_EQ(ReadText(file.Path), content_);
}

TEST_F(ModelDownloaderTest, AFileInPlaceIsTakenAsItIsWithoutARequest) {
  const ModelFile file = File("/file");
  WriteText(file.Path, "not even the right size");
  const Result<fs::path> result = Ensure(file);
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.Value(), file.Path);
  EXPECT_EQ(ReadText(file.Path), "not even the right size");
  EXPECT_EQ(server_.Requests(), 0);
  EXPECT_TRUE(progress_.empty());
}

TEST_F(ModelDownloaderTest, ADownloadOfAFileAlreadyBeingWrittenFailsAndLeavesTheOtherAlone) {
  const ModelFile file = File("/file");
  fs::create_directories(file.Path.parent_path());
  FileWriter other(PartPath(file.Path), FileSharing::Exclusive);
  other.Write(std::as_bytes(std::span(std::string_view("the other download"))));
  const Result<fs::path> result = Ensure(file);
  ASSERT_FALSE(result.Ok());
  EXPECT_TRUE(result.Error()->starts_with("Couldn't download the test model: check the connection and try again. ("))
      << *result.Error();
  EXPECT_EQ(ReadText(PartPath(file.Path)), "the other download") << *result.Error();
  EXPECT_FALSE(fs::exists(file.Path));
}

TEST_F(ModelDownloaderTest, NoConnectionGivesTheConnectionMessage) {
  ModelFile file = File("/file");
  file.Url = "http://127.0.0.1:1/file";  // nothing listens on port 1
  const Result<fs::path> result = Ensure(file);
  ASSERT_FALSE(result.Ok());
  EXPECT_TRUE(result.Error()->starts_with("Couldn't download the test model: check the connection and try again. ("))
      << *result.Error();
  EXPECT_TRUE(result.Error()->ends_with(")")) << *result.Error();
  EXPECT_TRUE(NothingLeft(file));
}

TEST_F(ModelDownloaderTest, MissingIsTheSizeUntilAFileIsInPlace) {
  const ModelFile file = File("/file");
  EXPECT_EQ(ModelDownloader::Missing(file), 300000);
  WriteText(PartPath(file.Path), "partial");
  EXPECT_EQ(ModelDownloader::Missing(file), 300000);
  WriteText(file.Path, "x");
  EXPECT_EQ(ModelDownloader::Missing(file), 0);
}

}  // namespace
}  // namespace pelmorant
