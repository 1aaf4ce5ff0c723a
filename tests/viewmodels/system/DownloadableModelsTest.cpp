/*
 * Exercises the download, cancel and remove paths of system check rows against an HTTP server
 * inside the test process, with files kept under a temporary folder. The fixture serves a runtime
 * archive and a model file, and builds a catalogue whose addresses, hashes and sizes match those
 * bytes. Rows come from SystemCheck::Run, gain their controls through DownloadableModels::Attach,
 * and then run their downloads on a thread pool while the test pumps a manual UI queue. The data
 * folder variable has to point into the temporary folder before a catalogue or photo model is
 * looked up.
 */
#include "viewmodels/system/DownloadableModels.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "model/models/PhotoModels.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/Sha256Text.h"
#include "support/TempFolder.h"
#include "support/ZipBuilder.h"
#include "viewmodels/system/SystemCheck.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::Sha256Text;
using testing::WriteText;

// Rows are looked up by this exact text, so it has to change together with the feature name that
// SystemCheck gives the row.
const std::string kFastFeature = "Text model: Fast (Qwen3.5 2B)";

class DownloadableModelsTest : public ::testing::Test {
 protected:
  DownloadableModelsTest() {
    // The routes are registered before the server starts, and the catalogue asks for its addresses
    // only after that. The broken route answers 500, and the stalling one keeps a transfer open
    // until a test releases it.
    server_.Serve("/runtime.zip", runtimeZip_);
    server_.Serve("/fast.gguf", fastModel_);
    server_.ServeStalling("/stalling.gguf", fastModel_, 10);
    server_.Routes().Get("/broken.gguf", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server_.Start();
  }

  fs::path Models() const { return temp_ / "data" / "Pelmorant" / "Models"; }

  // The real catalogue's models, served by the test server from `fastRoute`.
  TextCatalog Served(const std::string& fastRoute = "/fast.gguf") const {
    const TextCatalog real(Models());
    TextModel fast = real.Fast();
    // Address, hash and size change together because the served bytes are not the real model's.
    // The path stays that of the real catalogue, so the file lands where a fresh measurement looks
    // for it.
    fast.File.Url = server_.Url(fastRoute);
    fast.File.Sha256 = Sha256Text(fastModel_);
    fast.File.Size = static_cast<std::int64_t>(fastModel_.size());
    LlamaRuntime runtime = real.Runtime();
    runtime.Archive.Url = server_.Url("/runtime.zip");
    runtime.Archive.Sha256 = Sha256Text(runtimeZip_);
    runtime.Archive.Size = static_cast<std::int64_t>(runtimeZip_.size());
    // The Better model keeps its real address, so a test must not start its download.
    return TextCatalog({fast, real.Better()}, runtime);
  }

  // Writes the same relative path that the served archive contains, which is enough for the
  // runtime to count as installed without a download.
  void InstallRuntime(const TextCatalog& catalog) const {
    WriteText(catalog.Runtime().Folder / "bin" / "llama-server", "server");
  }

  // Builds rows as if the computer had 1 TiB of memory (1 << 40 bytes), so the verdicts in these
  // tests do not depend on the memory of the machine running them.
  std::vector<std::shared_ptr<SystemCheckRow>> AttachedRows(const TextCatalog& catalog) {
    std::vector<std::shared_ptr<SystemCheckRow>> rows =
        SystemCheck::Run(SystemFacts{.MemoryBytes = std::int64_t{1} << 40});
    // The measuring callback holds its own copy of the catalogue, because it can run after this
    // call has returned and one test passes a temporary catalogue. It looks at the disk afresh
    // each time but sets the memory back to 1 TiB, so a verdict made after a download or removal
    // differs only in what is on disk.
    DownloadableModels::Attach(rows, catalog,
                               {.Client = client_,
                                .Pool = &pool_,
                                .StopTextServer = [this] { ++stops_; },
                                .Measure =
                                    [catalog, this] {
                                      SystemFacts facts = SystemCheck::ThisComputer(catalog, {}, Models());
                                      facts.MemoryBytes = std::int64_t{1} << 40;
                                      return facts;
                                    },
                                .RuntimeSupportFolder = temp_ / "no-support"});
    return rows;
  }

  // Throws for an unknown feature, so a renamed row ends the test with that name instead of a null
  // pointer being dereferenced.
  static std::shared_ptr<SystemCheckRow> Find(const std::vector<std::shared_ptr<SystemCheckRow>>& rows,
                                              const std::string& feature) {
    for (const auto& row : rows) {
      if (row->Feature() == feature) return row;
    }
    throw std::out_of_range(feature);
  }

  // Runs the row's download on the UI queue until the row is idle again.
  void Download(SystemCheckRow& row) {
    bool done = false;
    // The lambda captures nothing and takes what it needs as parameters. The closure object is
    // gone at the end of this statement while the coroutine may still be suspended, so captures
    // would dangle; the references stay valid because this method does not return until the flag
    // is set.
    StartDetached(
        [](SystemCheckRow& r, Dispatcher& ui, bool& finished) -> Task<> {
          co_await r.DownloadAsync(ui);
          finished = true;
        }(row, ui_, done),
        [](std::exception_ptr) { FAIL() << "the download threw"; });
    ui_.RunUntil([&] { return done; });
  }

  // Declared first because the environment override below is built from its path, and destroyed
  // last, after the server, pool and queue that may still use files in it.
  testing::TempFolder temp_;
  // Redirects code that finds the data folder by itself, such as the photo model lookup, to the
  // same place that Models() names.
  testing::ScopedEnvironment data_{{"XDG_DATA_HOME", (temp_ / "data").string()}};
  // The entry has the Unix mode of a regular file with execute permission, as a program in an
  // archive needs in order to run once unpacked.
  const std::string runtimeZip_ =
      testing::ZipBuilder().File("bin/llama-server", std::string(300'000, 's'), 0100755).Zip64(false).Bytes();
  const std::string fastModel_ = testing::PatternText(700'000);
  testing::LocalHttpServer server_;
  std::shared_ptr<const HttpClient> client_ = std::make_shared<HttpClient>();
  ThreadPool pool_{2};
  ManualDispatcher ui_;
  // Counts how often a row asked for the text server to be stopped.
  int stops_ = 0;
};

// Covers the three states in which something is left to download, and checks that one progress
// scale spans both files instead of starting again at the second.
TEST_F(DownloadableModelsTest, ATextDownloadsProgressRunsOnceFromZeroToOneInProportion) {
  const struct {
    const char* Name;
    bool RuntimeThere;
    bool ModelThere;
  } cases[] = {{"both missing", false, false}, {"runtime there", true, false}, {"model there", false, true}};
  for (const auto& c : cases) {
    const TextCatalog catalog = Served();
    // Removes what the previous case downloaded, so only the files written by the next two lines
    // are there.
    fs::remove_all(Models());
    if (c.RuntimeThere) InstallRuntime(catalog);
    if (c.ModelThere) WriteText(catalog.Fast().File.Path, fastModel_);
    std::mutex mutex;
    std::vector<double> fractions;
    const std::optional<std::string> error = SyncWait(DownloadableModels::DownloadTextAsync(
        catalog, catalog.Fast(), client_, std::nullopt,
        [&](double f) {
          // The lock lets progress be reported from another thread. The list is read without it
          // further down, once SyncWait has returned.
          const std::lock_guard lock(mutex);
          fractions.push_back(f);
        },
        {}, pool_));
    EXPECT_EQ(error, std::nullopt) << c.Name;
    ASSERT_FALSE(fractions.empty()) << c.Name;
    // Equal neighbours pass; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end())) << c.Name;
    EXPECT_GE(fractions.front(), 0.0) << c.Name;
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0) << c.Name;
    // The runtime's share is its part of the bytes to fetch: an archive of 300,000 bytes with the
    // 700,000-byte model would give 0.3. With the runtime there it has no share, and with only the
    // runtime to fetch it has the whole scale.
    const double runtimeShare = c.RuntimeThere ? 0.0
                                : c.ModelThere ? 1.0
                                               : static_cast<double>(runtimeZip_.size()) /
                                                     static_cast<double>(runtimeZip_.size() + fastModel_.size());
    // The runtime's part ends exactly at its share; the model's part begins above it.
    if (!c.RuntimeThere) {
      // The search compares doubles exactly, so the code under test has to report precisely this
      // quotient and not a nearby value.
      EXPECT_NE(std::find(fractions.begin(), fractions.end(), runtimeShare), fractions.end()) << c.Name;
    } else {
      EXPECT_GT(fractions.front(), 0.0) << c.Name;
    }
    EXPECT_TRUE(catalog.Runtime().IsInstalled()) << c.Name;
    EXPECT_EQ(testing::ReadText(catalog.Fast().File.Path), fastModel_) << c.Name;
  }
}

// Follows one row from not installed, through its download, to installed and removed again,
// checking the text and the offered actions at each stage.
TEST_F(DownloadableModelsTest, ARowDownloadsItsTextModelAndShowsItInstalled) {
  const TextCatalog catalog = Served();
  const auto rows = AttachedRows(catalog);
  const std::shared_ptr<SystemCheckRow> row = Find(rows, kFastFeature);
  ASSERT_TRUE(row->IsDownloadable());
  EXPECT_EQ(row->StatusText(), "Not installed");
  EXPECT_TRUE(row->CanDownload());
  std::vector<std::string> changes;
  const SubscriptionToken token = row->SubscribePropertyChanged(
      [&](Observable&, const PropertyChangedEventArgs& args) { changes.emplace_back(args.PropertyName); });
  Download(*row);
  // Ends the recording here, so the changes checked below come from the first download and not
  // from the later calls.
  row->UnsubscribePropertyChanged(token);
  EXPECT_TRUE(row->IsInstalled());
  EXPECT_EQ(row->StatusText(), "Installed");
  EXPECT_EQ(row->Message(), std::nullopt);
  EXPECT_TRUE(row->CanRemove());
  EXPECT_NE(std::find(changes.begin(), changes.end(), "ProgressPercent"), changes.end());
  EXPECT_EQ(row->ProgressPercent(), 100);
  // The fresh verdict sees the file the real catalogue describes at the same place.
  EXPECT_NE(row->Note().find("Downloaded (1.3 GB)."), std::string::npos) << row->Note();

  // An installed row offers no download; removing it stops the server first.
  Download(*row);
  row->RemoveModel();
  EXPECT_EQ(stops_, 1);
  EXPECT_FALSE(row->IsInstalled());
  // No other text model is on disk here, and removing this one takes the runtime away with it.
  EXPECT_FALSE(catalog.Runtime().IsInstalled());
  EXPECT_EQ(row->Message(), std::nullopt);
}

TEST_F(DownloadableModelsTest, CancellingLeavesNoMessageAndAServerErrorLeavesItsText) {
  {
    const TextCatalog catalog = Served("/stalling.gguf");
    // With the runtime in place the model is the only file requested, so the stall happens in the
    // model's transfer.
    InstallRuntime(catalog);
    const auto rows = AttachedRows(catalog);
    const std::shared_ptr<SystemCheckRow> row = Find(rows, kFastFeature);
    bool done = false;
    // Started by hand and not through Download(), which would wait for the end, because the row
    // has to be examined while it is busy.
    StartDetached(
        [](SystemCheckRow& r, Dispatcher& ui, bool& finished) -> Task<> {
          co_await r.DownloadAsync(ui);
          finished = true;
        }(*row, ui_, done),
        [](std::exception_ptr) {});
    // The row is busy before the UI queue has run once, so a second click in the same turn already
    // finds the download unavailable.
    EXPECT_TRUE(row->IsBusy());
    EXPECT_EQ(row->StatusText(), "Downloading 0%");
    EXPECT_FALSE(row->CanDownload());
    // Waits until the transfer is really under way, so the cancellation interrupts an open
    // response and not a request still to be sent.
    server_.WaitUntilStalled();
    row->Cancel();
    ui_.RunUntil([&] { return done; });
    EXPECT_FALSE(row->IsBusy());
    EXPECT_EQ(row->Message(), std::nullopt);
    EXPECT_FALSE(row->IsInstalled());
    // Lets the server's held response end before the next part uses the same server.
    server_.ReleaseStalled();
  }
  const TextCatalog catalog = Served("/broken.gguf");
  InstallRuntime(catalog);
  const auto rows = AttachedRows(catalog);
  const std::shared_ptr<SystemCheckRow> row = Find(rows, kFastFeature);
  Download(*row);
  EXPECT_EQ(row->Message(),
            "Couldn't download the Fast text model: the server answered 500 Internal Server Error. Try again later.");
  // A failed download leaves the row ready for another try.
  EXPECT_TRUE(row->CanDownload());
}

// Gives a row a handmade control whose download throws, to check that an exception becomes a
// message on the row and does not escape from DownloadAsync.
TEST_F(DownloadableModelsTest, ADownloadThatFailsOtherwiseSaysItDidNotFinish) {
  auto row = std::make_shared<SystemCheckRow>(SystemVerdict{"A model", Support::Yes, "note"});
  row->SetControl(std::make_shared<const ModelControl>(
      ModelControl{.IsInstalled = [] { return false; },
                   .Download = [](DownloadProgress, std::stop_token) -> Task<std::optional<std::string>> {
                     // The co_return after the throw is never reached, but it makes this lambda a
                     // coroutine. Without it the exception would leave the call itself instead of
                     // the awaited task. The text ends in its own full stop, and the expected
                     // message has just one there.
                     throw std::runtime_error("the disk went away.");
                     co_return std::nullopt;
                   },
                   .Remove = [] { return std::optional<std::string>(); },
                   .Verdict = [] { return std::optional<SystemVerdict>(); }}));
  Download(*row);
  EXPECT_EQ(row->Message(), "The download did not finish: the disk went away. Try again.");
}

TEST_F(DownloadableModelsTest, ATextRowWithoutTheServerProgramIsNotInstalled) {
  const TextCatalog catalog = Served();
  WriteText(catalog.Fast().File.Path, fastModel_);
  // The runtime's folder exists but is empty, so the folder alone must not count as an installed
  // runtime.
  fs::create_directories(catalog.Runtime().Folder);
  const auto rows = AttachedRows(catalog);
  const std::shared_ptr<SystemCheckRow> row = Find(rows, kFastFeature);
  EXPECT_FALSE(row->IsInstalled());
  EXPECT_TRUE(row->CanDownload());
}

TEST_F(DownloadableModelsTest, AFailedRemovalKeepsThePhotoRowInstalledWithItsMessage) {
  const ModelFile background = PhotoModels::BiRefNet();
  // Puts a folder with a file inside where the model file belongs. The path exists, so the row
  // counts as installed, but a plain remove fails on a folder that is not empty, which brings
  // about the failed removal on demand.
  WriteText(background.Path / "inside", "a folder that cannot simply be deleted");
  const auto rows = AttachedRows(Served());
  const std::shared_ptr<SystemCheckRow> row = Find(rows, "Photo: Remove background");
  ASSERT_TRUE(row->IsInstalled());
  row->RemoveModel();
  EXPECT_TRUE(row->IsInstalled());
  EXPECT_EQ(row->Message(),
            "Could not remove the background removal model: it is in use. Restart Pelmorant, then remove it before "
            "using it.");
  EXPECT_TRUE(fs::exists(background.Path / "inside"));
}

TEST_F(DownloadableModelsTest, RowsThatMatchNoModelGetNoControl) {
  std::vector<std::shared_ptr<SystemCheckRow>> rows = SystemCheck::Run(SystemFacts{});
  // Keeps the first three rows, the camera, background effect and recording features, which have
  // no model of their own to download.
  rows.erase(rows.begin() + 3, rows.end());
  DownloadableModels::Attach(rows, Served(),
                             {.Client = client_, .Pool = &pool_, .Measure = [] { return SystemFacts{}; }});
  for (const auto& row : rows) EXPECT_FALSE(row->IsDownloadable()) << row->Feature();
}

}  // namespace
}  // namespace pelmorant
