#include "viewmodels/addons/AddOnChooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/AddOnSite.h"
#include "support/Files.h"
#include "support/StartedTask.h"
#include "support/TempFolder.h"
#include "viewmodels/preferences/AppPreferences.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::AddOnSite;
using testing::PatternText;
using testing::ReadText;
using testing::StartedTask;
using testing::WriteText;

const std::string kChooserAiName = "AI runtime and background model";
const std::string kChooserFaceName = "Face tracking models";

// "ai", "face" (which needs "ai") and "pets", served from 127.0.0.1 unless a test serves one
// of them otherwise.
class AddOnChooserTest : public ::testing::Test {
 protected:
  // `served` false leaves that add-on's files unserved (404).
  void MakeSite(bool aiServed = true, bool faceServed = true, bool petsServed = true) {
    ai_ = site_.Add("ai", kChooserAiName, "a1", {{"runtime.so", PatternText(600'000)}}, aiServed);
    face_ = site_.Add("face", kChooserFaceName, "f1", {{"landmark.onnx", PatternText(400'001)}}, faceServed);
    pets_ = site_.Add("pets", "Starter pets", "p1", {{"cat/pet.json", "{}"}}, petsServed);
  }

  std::shared_ptr<AddOnChooser> Chooser() {
    if (!started_) site_.Start();
    started_ = true;
    catalogue_ = site_.Catalogue(temp_ / "AddOns", ui_, pool_, log_);
    return AddOnChooser::Create(catalogue_, temp_.Path());
  }

  static const std::shared_ptr<AddOnChoice>& ChoiceOf(const AddOnChooser& chooser, const std::string& id) {
    return *std::ranges::find_if(chooser.Choices()->Items(),
                                 [&](const auto& choice) { return choice->Row()->AddOn().Id == id; });
  }

  bool Installed(const AddOn& addOn) const { return catalogue_->Store().Folder(addOn).has_value(); }
  bool Logged(const std::string& start) const {
    return std::ranges::any_of(log_, [&](const std::string& line) { return line.starts_with(start); });
  }

  AddOnSite site_;
  testing::TempFolder temp_;
  std::shared_ptr<ManualDispatcher> ui_ = std::make_shared<ManualDispatcher>();
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(2, "Chooser test pool");
  std::vector<std::string> log_;
  std::shared_ptr<AddOns> catalogue_;
  AddOn ai_, face_, pets_;
  bool started_ = false;
};

TEST_F(AddOnChooserTest, ChoosingFaceTrackingChoosesTheAiRuntimeItNeedsUntilItIsUnchosen) {
  MakeSite();
  const auto chooser = Chooser();
  const auto& ai = ChoiceOf(*chooser, "ai");
  const auto& face = ChoiceOf(*chooser, "face");
  EXPECT_EQ(chooser->TotalText(), "Total: 0 MB");
  EXPECT_FALSE(chooser->CanDownload());
  face->SetIsChosen(true);
  EXPECT_TRUE(ai->IsChosen());
  EXPECT_FALSE(ai->CanChoose());
  EXPECT_EQ(ai->StatusText(), "Needed by " + kChooserFaceName);
  EXPECT_EQ(ai->AutomationName(), kChooserAiName + ", 1 MB, Needed by " + kChooserFaceName);
  EXPECT_EQ(face->AutomationName(), kChooserFaceName + ", 1 MB");
  // Both face-tracking add-ons: 1,000,001 bytes.
  EXPECT_EQ(chooser->TotalText(), "Total: 2 MB");
  EXPECT_TRUE(chooser->CanDownload());
  ai->SetIsChosen(false);  // not the user's to change while face tracking needs it
  EXPECT_TRUE(ai->IsChosen());
  face->SetIsChosen(false);
  EXPECT_FALSE(ai->IsChosen());
  EXPECT_TRUE(ai->CanChoose());
  EXPECT_EQ(ai->StatusText(), std::nullopt);
  EXPECT_EQ(chooser->TotalText(), "Total: 0 MB");
}

TEST_F(AddOnChooserTest, ADownloadInstallsTheNeededAddOnFirstAndFinishesRecordedAsSeen) {
  MakeSite();
  const auto chooser = Chooser();
  ChoiceOf(*chooser, "face")->SetIsChosen(true);
  StartedTask<void>(chooser->DownloadAsync()).Wait(*ui_);
  EXPECT_TRUE(Installed(ai_) && Installed(face_));
  EXPECT_FALSE(Installed(pets_));
  const auto aiLine = std::ranges::find(log_, "Add-on ai a1 installed.");
  const auto faceLine = std::ranges::find(log_, "Add-on face f1 installed.");
  EXPECT_TRUE(aiLine < faceLine && faceLine != log_.end());
  EXPECT_EQ(ChoiceOf(*chooser, "face")->StatusText(), "Installed");
  EXPECT_EQ(chooser->ProgressPercent(), 100);
  EXPECT_TRUE(chooser->IsFinished());
  StartedTask<void>(chooser->FinishedAsync()).Wait(*ui_);
  EXPECT_TRUE(AppPreferences::TryLoad(temp_.Path()).Value().AddOnsChosen);
}

TEST_F(AddOnChooserTest, FailuresStayOnTheirRowsAndTheMessageNamesThem) {
  struct Case {
    bool petsChosen;
    std::string message;
  };
  const Case cases[] = {
      {false, "Could not download " + kChooserAiName + " and " + kChooserFaceName +
                  ". Try again, or continue: each downloads when you first use it."},
      {true, "Could not download " + kChooserAiName + ", " + kChooserFaceName +
                 " and Starter pets. Try again, or continue: each downloads when you first use it."},
  };
  MakeSite(false, true, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.petsChosen ? "with pets" : "without pets");
    const auto chooser = Chooser();
    ChoiceOf(*chooser, "face")->SetIsChosen(true);
    ChoiceOf(*chooser, "pets")->SetIsChosen(c.petsChosen);
    StartedTask<void>(chooser->DownloadAsync()).Wait(*ui_);
    EXPECT_EQ(ChoiceOf(*chooser, "ai")->StatusText(), "The download server answered 404 Not Found. Try again later.");
    EXPECT_TRUE(ChoiceOf(*chooser, "ai")->HasFailed());
    EXPECT_EQ(ChoiceOf(*chooser, "face")->StatusText(),
              "Not downloaded: it needs " + kChooserAiName + ", which did not download.");
    EXPECT_EQ(chooser->Message(), c.message);
    EXPECT_EQ(chooser->DownloadText(), "Try again");
    EXPECT_EQ(chooser->SkipText(), "Continue");
    EXPECT_TRUE(chooser->CanDownload());
    EXPECT_FALSE(chooser->IsFinished());
    EXPECT_FALSE(Installed(face_));
    EXPECT_TRUE(Logged("Add-on ai download failed: "));
  }
}

TEST_F(AddOnChooserTest, ACancelStopsTheRunKeepsWhatInstalledAndOffersContinue) {
  const std::string landmarks = PatternText(400'001);
  ai_ = site_.Add("ai", kChooserAiName, "a1", {{"runtime.so", "runtime"}});
  face_ = site_.Add("face", kChooserFaceName, "f1", {{"landmark.onnx", landmarks}}, false);
  site_.Server().ServeStalling(AddOnSite::Route(face_, "landmark.onnx"), site_.Keep(landmarks), 100'000);
  const auto chooser = Chooser();
  ChoiceOf(*chooser, "face")->SetIsChosen(true);
  const StartedTask<void> download(chooser->DownloadAsync());
  // "ai" is in and a quarter of the face models has arrived.
  ui_->RunUntil([&] { return chooser->ProgressPercent() >= 25; });
  EXPECT_FALSE(chooser->CanChange());
  chooser->Cancel();
  download.Wait(*ui_);
  EXPECT_EQ(chooser->Message(),
            "Download stopped. Download again, or skip: each add-on downloads when you first use it.");
  EXPECT_EQ(chooser->SkipText(), "Continue");
  EXPECT_EQ(chooser->DownloadText(), "Download");
  EXPECT_TRUE(chooser->CanChange());
  EXPECT_TRUE(Installed(ai_));
  EXPECT_FALSE(Installed(face_));
  EXPECT_FALSE(chooser->IsFinished());
}

TEST_F(AddOnChooserTest, FinishingRecordsItOnceButLeavesADamagedFileAloneAndAbandoningRecordsNothing) {
  MakeSite();
  const fs::path appJson = temp_ / "app.json";
  {
    const auto chooser = Chooser();
    chooser->Abandon();
    StartedTask<void>(chooser->FinishedAsync()).Wait(*ui_);
    EXPECT_FALSE(fs::exists(appJson));
    chooser->Finish(true);  // already finished
    EXPECT_FALSE(fs::exists(appJson));
  }
  {
    WriteText(appJson, "{ damaged");
    const auto chooser = AddOnChooser::Create(catalogue_, temp_.Path());
    chooser->Finish(true);
    EXPECT_TRUE(chooser->IsFinished());
    EXPECT_EQ(ReadText(appJson), "{ damaged");
    EXPECT_TRUE(Logged("Add-on chooser not recorded as seen: "));
  }
  {
    fs::remove(appJson);
    const auto chooser = AddOnChooser::Create(catalogue_, temp_.Path());
    chooser->Finish(true);
    EXPECT_TRUE(AppPreferences::TryLoad(temp_.Path()).Value().AddOnsChosen);
  }
}

TEST_F(AddOnChooserTest, IsNeededOnlyBeforeItWasSeenWhileSomethingIsMissing) {
  MakeSite();
  const auto chooser = Chooser();
  enum class Stored { Nothing, Seen, Damaged };
  struct Case {
    std::string name;
    Stored stored;
    bool installAll;
    bool needed;
  };
  AppPreferences seen;
  seen.AddOnsChosen = true;
  const Case cases[] = {
      {"first start", Stored::Nothing, false, true},
      {"seen", Stored::Seen, false, false},
      {"damaged preferences", Stored::Damaged, false, false},
      {"everything installed", Stored::Nothing, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(temp_ / "app.json");
    if (c.stored == Stored::Seen) {
      ASSERT_TRUE(seen.Save(temp_.Path()).Ok());
    }
    if (c.stored == Stored::Damaged) WriteText(temp_ / "app.json", "{");
    if (c.installAll) {
      for (const auto& row : catalogue_->Rows()->Items()) {
        StartedTask<void>(catalogue_->InstallAsync(row, nullptr, {})).Wait(*ui_);
      }
    }
    EXPECT_EQ(AddOnChooser::IsNeeded(temp_.Path(), *catalogue_), c.needed);
  }
}

}  // namespace
}  // namespace pelmorant
