#include "viewmodels/addons/AddOns.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/core/Cancellation.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/AddOnSite.h"
#include "support/Files.h"
#include "support/StartedTask.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::AddOnSite;
using testing::PatternText;
using testing::ReadText;
using testing::SiteFile;
using testing::StartedTask;
using testing::WriteText;

const std::string kAddOnsDamaged =
    "The AI runtime download was damaged: it does not match what this version of Pelmorant expects. Try again.";
const std::string kAddOnsTimedOut = "The download server did not answer in time. Try again.";

// Folders of an add-on's install in progress.
bool HasStaging(const fs::path& idFolder) {
  std::error_code missing;
  for (fs::directory_iterator it(idFolder, missing), end; !missing && it != end; it.increment(missing)) {
    if (it->path().filename().string().starts_with(".staging-")) return true;
  }
  return false;
}

class AddOnsTest : public ::testing::Test {
 protected:
  fs::path Root() const { return temp_ / "AddOns"; }

  std::shared_ptr<AddOns> Catalogue(std::optional<std::string> address = std::nullopt) {
    return site_.Catalogue(Root(), ui_, pool_, log_, std::move(address));
  }

  bool Logged(const std::string& line) const { return std::ranges::find(log_, line) != log_.end(); }

  // Starts the site with one add-on, "ai" of one file, `content`, whose first request stalls after
  // `sent` bytes; so do the later ones unless `once`.
  AddOn StallingAddOn(const std::string& content, std::size_t sent, bool once) {
    const AddOn addOn = site_.Add("ai", "AI runtime", "v1", {{"runtime.so", content}}, false);
    const std::string route = AddOnSite::Route(addOn, "runtime.so");
    if (once) {
      site_.Server().ServeStallingOnce(route, site_.Keep(content), sent);
    } else {
      site_.Server().ServeStalling(route, site_.Keep(content), sent);
    }
    site_.Start();
    return addOn;
  }

  AddOnSite site_;
  testing::TempFolder temp_;
  std::shared_ptr<ManualDispatcher> ui_ = std::make_shared<ManualDispatcher>();
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(2, "Add-on test pool");
  std::vector<std::string> log_;
};

TEST_F(AddOnsTest, MegabytesRoundUpAndNeverShowZero) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "1 MB"}, {1, "1 MB"}, {1'000'000, "1 MB"}, {1'000'001, "2 MB"}, {162'000'000, "162 MB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(AddOns::Megabytes(bytes), text) << bytes;
}

// Each way a download can fail leaves the prompt open in its failed state with the user's
// sentence, and nothing installed or half-installed.
TEST_F(AddOnsTest, EachServerFailureLeavesThePromptFailedWithItsTextAndNothingInstalled) {
  struct Case {
    std::string version;
    std::string expected;
    std::optional<std::string> address = std::nullopt;
  };
  const std::string content = PatternText(200'000);
  auto add = [&](const std::string& version) {
    return site_.Add("ai", "AI runtime", version, {{"lib/runtime.so", content}}, false);
  };
  const std::string& longer = site_.Keep(content + "!!");
  const std::string& other = site_.Keep(PatternText(200'001).substr(1));
  site_.Server().ServeNothing(AddOnSite::Route(add("noheaders"), "lib/runtime.so"));
  site_.Server().ServeStalling(AddOnSite::Route(add("stalls"), "lib/runtime.so"), content, 100'000);
  // One byte past the size arrives, then the server holds the rest back: only failing at that
  // byte ends the download.
  site_.Server().ServeStalling(AddOnSite::Route(add("long"), "lib/runtime.so"), longer, content.size() + 1);
  site_.Server().ServeCutShort(AddOnSite::Route(add("short"), "lib/runtime.so"), content, content.size() - 1);
  site_.Server().Serve(AddOnSite::Route(add("other"), "lib/runtime.so"), other);
  add("missing");
  site_.Start();
  const Case cases[] = {
      {"missing", "The download server answered 404 Not Found. Try again later."},
      {"missing", "Could not reach the download server. Check the internet connection, then try again.",
       "http://127.0.0.1:1/"},
      {"noheaders", kAddOnsTimedOut},
      {"stalls", kAddOnsTimedOut},
      {"long", kAddOnsDamaged},
      {"short", "The AI runtime download was incomplete. Try again."},
      {"other", kAddOnsDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + (c.address ? " at " + *c.address : ""));
    const AddOn addOn = *std::ranges::find(site_.AddOns(), c.version, &AddOn::Version);
    const auto catalogue = site_.Catalogue(Root(), ui_, pool_, log_, c.address, std::vector<AddOn>{addOn});
    const StartedTask<AddOnResult> ensured(catalogue->EnsureAsync({"ai"}, "Background blur", 0));
    ui_->RunPending();
    EXPECT_EQ(catalogue->PromptText(), "Background blur needs a 1 MB download");
    EXPECT_TRUE(catalogue->CanDownload());
    StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui_);
    EXPECT_TRUE(catalogue->IsPrompting());
    EXPECT_TRUE(catalogue->CanRetry());
    EXPECT_FALSE(catalogue->IsDownloading());
    EXPECT_EQ(catalogue->PromptMessage(), c.expected);
    EXPECT_EQ(catalogue->PromptText(), "Background blur needs a 1 MB download");
    EXPECT_FALSE(catalogue->Row(addOn)->IsInstalled());
    EXPECT_FALSE(catalogue->Store().Folder(addOn));
    EXPECT_FALSE(HasStaging(Root() / "ai"));
    EXPECT_TRUE(std::ranges::any_of(log_, [&](const std::string& line) {
      return line.starts_with("Add-on ai " + c.version + " download failed: ");
    }));
    catalogue->Cancel();
    EXPECT_EQ(ensured.Wait(*ui_), AddOnResult::Failed);
    EXPECT_FALSE(catalogue->IsPrompting());
    EXPECT_EQ(catalogue->PromptMessage(), std::nullopt);
  }
}

TEST_F(AddOnsTest, ACancelMidBodyClosesThePromptAsCancelledAndDownloadingAgainInstalls) {
  const std::string content = PatternText(300'000);
  const AddOn addOn = StallingAddOn(content, 100'000, true);
  const auto catalogue = Catalogue();
  const StartedTask<AddOnResult> first(catalogue->EnsureAsync({"ai"}, "Background blur", 0));
  ui_->RunPending();
  const StartedTask<void> download(catalogue->DownloadAsync());
  ui_->RunPending();
  EXPECT_TRUE(catalogue->IsDownloading());
  site_.Server().WaitUntilStalled();
  catalogue->Cancel();
  download.Wait(*ui_);
  EXPECT_EQ(first.Wait(*ui_), AddOnResult::Cancelled);
  EXPECT_FALSE(catalogue->IsPrompting());
  EXPECT_FALSE(catalogue->Store().Folder(addOn));
  EXPECT_FALSE(HasStaging(Root() / "ai"));

  const StartedTask<AddOnResult> again(catalogue->EnsureAsync({"ai"}, "Background blur", 0));
  ui_->RunPending();
  StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui_);
  EXPECT_EQ(again.Wait(*ui_), AddOnResult::Installed);
  EXPECT_EQ(ReadText(Root() / "ai" / "v1" / "runtime.so"), content);
}

TEST_F(AddOnsTest, AnInstallLandsWholeWithProgressReachingAHundredAndShrinksThePromptText) {
  const std::string runtime = PatternText(1'500'000);
  const std::string model = PatternText(700'000);
  const std::string face = PatternText(400'000);
  const AddOn ai = site_.Add("ai", "AI runtime", "a1", {{"runtime.so", runtime}, {"models/matting.onnx", model}});
  const AddOn faceModels = site_.Add("face", "Face tracking models", "f1", {{"landmark.onnx", face}});
  site_.Start();
  const auto catalogue = Catalogue();
  std::vector<std::int32_t> percents;
  std::vector<std::string> texts;
  catalogue->SubscribePropertyChanged([&](Observable&, const PropertyChangedEventArgs& args) {
    if (args.PropertyName == "ProgressPercent") percents.push_back(catalogue->ProgressPercent());
    if (args.PropertyName == "PromptText" && catalogue->PromptText()) texts.push_back(*catalogue->PromptText());
  });
  const StartedTask<AddOnResult> ensured(catalogue->EnsureAsync({"ai", "face"}, "Face tracking", 0));
  ui_->RunPending();
  StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui_);
  EXPECT_EQ(ensured.Wait(*ui_), AddOnResult::Installed);
  EXPECT_EQ(ReadText(Root() / "ai" / "a1" / "runtime.so"), runtime);
  EXPECT_EQ(ReadText(Root() / "ai" / "a1" / "models" / "matting.onnx"), model);
  EXPECT_EQ(ReadText(Root() / "face" / "f1" / "landmark.onnx"), face);
  EXPECT_FALSE(HasStaging(Root() / "ai") || HasStaging(Root() / "face"));
  EXPECT_TRUE(catalogue->Row(ai)->IsInstalled() && catalogue->Row(faceModels)->IsInstalled());
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::ranges::is_sorted(percents));
  EXPECT_EQ(percents.back(), 100);
  // Opened, downloading, "ai" in, "face" in: the text shrinks as add-ons install.
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Face tracking needs a 3 MB download", "Face tracking needs a 3 MB download",
                                      "Face tracking needs a 1 MB download", "Face tracking needs a 1 MB download"}));
  EXPECT_TRUE(Logged("Add-on ai a1 installed."));
  EXPECT_TRUE(Logged("Add-on face f1 installed."));
  // Nothing missing any more: installed at once, without a prompt.
  EXPECT_EQ(StartedTask<AddOnResult>(catalogue->EnsureAsync({"face"}, "Face tracking", 0)).Wait(*ui_),
            AddOnResult::Installed);
  EXPECT_FALSE(catalogue->IsPrompting());
}

TEST_F(AddOnsTest, AnIdOutsideTheManifestFailsAndIsLogged) {
  site_.Add("ai", "AI runtime", "a1", {{"runtime.so", "bytes"}});
  site_.Start();
  const auto catalogue = Catalogue();
  EXPECT_EQ(StartedTask<AddOnResult>(catalogue->EnsureAsync({"ai", "wings"}, "Flying", 0)).Wait(*ui_),
            AddOnResult::Failed);
  EXPECT_FALSE(catalogue->IsPrompting());
  EXPECT_TRUE(Logged("Add-on wings is not in this build's manifest."));
}

TEST_F(AddOnsTest, TheSameRequestJoinsTheOpenPromptAndAnotherIsCancelled) {
  site_.Add("ai", "AI runtime", "a1", {{"runtime.so", "runtime"}});
  site_.Add("pets", "Starter pets", "p1", {{"cat/pet.json", "{}"}});
  site_.Start();
  const auto catalogue = Catalogue();
  const StartedTask<AddOnResult> first(catalogue->EnsureAsync({"ai"}, "Background blur", 0));
  const StartedTask<AddOnResult> same(catalogue->EnsureAsync({"ai"}, "Background blur", 0));
  ui_->RunPending();
  EXPECT_EQ(StartedTask<AddOnResult>(catalogue->EnsureAsync({"pets"}, "Pets", 0)).Wait(*ui_), AddOnResult::Cancelled);
  EXPECT_EQ(StartedTask<AddOnResult>(catalogue->EnsureAsync({"ai"}, "Background blur", 5)).Wait(*ui_),
            AddOnResult::Cancelled);
  EXPECT_EQ(catalogue->PromptText(), "Background blur needs a 1 MB download");
  StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui_);
  EXPECT_EQ(first.Wait(*ui_), AddOnResult::Installed);
  EXPECT_EQ(same.Wait(*ui_), AddOnResult::Installed);
}

TEST_F(AddOnsTest, TwoInstallsOfOneAddOnShareOneRequestPerFileAndItsFailure) {
  const AddOn addOn = StallingAddOn(PatternText(200'000), 50'000, false);
  const auto catalogue = Catalogue();
  const StartedTask<void> first(catalogue->InstallAsync(catalogue->Row(addOn), nullptr, {}));
  ui_->RunPending();
  site_.Server().WaitUntilStalled();
  const StartedTask<void> second(catalogue->InstallAsync(catalogue->Row(addOn), nullptr, {}));
  for (const StartedTask<void>* install : {&first, &second}) {
    try {
      install->Wait(*ui_);
      ADD_FAILURE() << "the install did not fail";
    } catch (...) {
      EXPECT_EQ(AddOns::Why(std::current_exception()), kAddOnsTimedOut);
    }
  }
  EXPECT_EQ(site_.Server().Requests(), 1);
  EXPECT_FALSE(catalogue->Row(addOn)->IsInstalled());
}

TEST_F(AddOnsTest, StoppingAtQuitEndsTheInstallsInFlightAndWaitsForThem) {
  const AddOn addOn = StallingAddOn(PatternText(200'000), 50'000, false);
  const auto catalogue = Catalogue();
  const StartedTask<AddOnResult> ensured(catalogue->EnsureAsync({"ai"}, "Background blur", 0));
  const StartedTask<void> download(catalogue->DownloadAsync());
  site_.Server().WaitUntilStalled();
  StartedTask<void>(catalogue->StopAsync()).Wait(*ui_);
  download.Wait(*ui_);
  // Stopped, not timed out: the prompt closes as cancelled.
  EXPECT_EQ(ensured.Wait(*ui_), AddOnResult::Cancelled);
  EXPECT_FALSE(HasStaging(Root() / "ai"));
  EXPECT_FALSE(catalogue->Row(addOn)->IsInstalled());
}

TEST_F(AddOnsTest, AnUpdateDownloadsOnlyTheChangedFileCopiesTheRestAndDeletesTheOldVersion) {
  const std::string runtime = PatternText(300'000);
  const AddOn v1 = site_.Add("ai", "AI runtime", "v1", {{"runtime.so", runtime}, {"model.onnx", "old model"}});
  const AddOn v2 = site_.Add("ai", "AI runtime", "v2", {{"runtime.so", runtime}, {"model.onnx", "new model"}});
  site_.Start();
  const auto first = site_.Catalogue(Root(), ui_, pool_, log_, std::nullopt, std::vector<AddOn>{v1});
  StartedTask<void>(first->InstallAsync(first->Row(v1), nullptr, {})).Wait(*ui_);
  ASSERT_EQ(site_.Server().Requests(), 2);
  // Leftovers of a crash, swept by the next install.
  fs::create_directories(Root() / "ai" / ".staging-0123456789abcdef0123456789abcdef" / "lib");
  fs::create_directories(Root() / ".removing-0123456789abcdef0123456789abcdef");

  const auto updated = site_.Catalogue(Root(), ui_, pool_, log_, std::nullopt, std::vector<AddOn>{v2});
  EXPECT_TRUE(updated->Store().HasOtherVersion(v2));
  EXPECT_FALSE(updated->Row(v2)->IsInstalled());
  EXPECT_EQ(StartedTask<std::vector<std::string>>(updated->UpdateInstalledAsync()).Wait(*ui_),
            std::vector<std::string>{"ai"});
  EXPECT_EQ(site_.Server().Requests(), 3);
  EXPECT_EQ(ReadText(Root() / "ai" / "v2" / "runtime.so"), runtime);
  EXPECT_EQ(ReadText(Root() / "ai" / "v2" / "model.onnx"), "new model");
  EXPECT_TRUE(updated->Row(v2)->IsInstalled());
  std::vector<std::string> left;
  for (const fs::path& root : {Root(), Root() / "ai"}) {
    for (const auto& entry : fs::directory_iterator(root)) left.push_back(entry.path().filename().string());
  }
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{"ai", "v2"}));
  // Up to date now: nothing more to update.
  EXPECT_TRUE(StartedTask<std::vector<std::string>>(updated->UpdateInstalledAsync()).Wait(*ui_).empty());
}

TEST_F(AddOnsTest, AFileMappedIntoThisProcessKeepsItsAddOnInstalledUntilItIsLetGo) {
  const AddOn addOn = site_.Add("ai", "AI runtime", "a1", {{"lib/runtime.so", PatternText(10'000)}});
  site_.Start();
  const auto catalogue = Catalogue();
  StartedTask<void>(catalogue->InstallAsync(catalogue->Row(addOn), nullptr, {})).Wait(*ui_);
  const fs::path library = Root() / "ai" / "a1" / "lib" / "runtime.so";
  const std::string bytes = ReadText(library);
  // Mapped as a loaded library is; the mapping outlives the descriptor.
  const int fd = open(library.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  void* mapped = mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  catalogue->Remove(*catalogue->Row(addOn));
  EXPECT_EQ(catalogue->Message(),
            "Could not remove AI runtime: it is in use. Restart Pelmorant, then remove it before using it.");
  EXPECT_TRUE(catalogue->Row(addOn)->IsInstalled());
  EXPECT_TRUE(fs::exists(library));
  EXPECT_TRUE(
      std::ranges::any_of(log_, [](const std::string& line) { return line.starts_with("Add-on ai not removed: "); }));

  munmap(mapped, bytes.size());
  catalogue->Remove(*catalogue->Row(addOn));
  EXPECT_EQ(catalogue->Message(), std::nullopt);
  EXPECT_FALSE(catalogue->Row(addOn)->IsInstalled());
  EXPECT_FALSE(fs::exists(Root() / "ai"));
  EXPECT_TRUE(Logged("Add-on ai removed."));
}

}  // namespace
}  // namespace pelmorant
