/*
 * Takes the add-on chooser and the add-on strip through a download that a local server holds up
 * midway. A test starts the download, waits until the server has stalled, checks the progress
 * view, and then either releases the server, which makes the download fail, or cancels. The stall
 * gives a fixed point at which the download is surely under way, so the checks don't race against
 * it. The chooser tests use the window without attaching a view model, while the strip test hands
 * the catalogue to the view model before it attaches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "support/AddOnSite.h"
#include "viewmodels/addons/AddOnChooser.h"
#include "viewmodels/addons/AddOns.h"

namespace pelmorant {
namespace {

using testing::AddOnSite;
using testing::PatternText;

// The first start's chooser and the add-on strip over add-ons served from 127.0.0.1: "ai"
// stalls after its first bytes until released, then fails; "face" (which needs "ai") is not
// served.
class MainWindowChooserTest : public testing::MainWindowScene {
 protected:
  std::shared_ptr<AddOns> Catalogue() {
    // The returned add-on is needed to work out the route that stalls: 100'000 of the file's
    // 400'000 bytes are sent before the server waits. Add-ons and routes are all set up before
    // Start.
    const AddOn ai = site_.Add("ai", "AI runtime and background model", "a1", {{"runtime.so", aiRuntime_}}, false);
    site_.Add("face", "Face tracking models", "f1", {{"landmark.onnx", PatternText(300'000)}}, false);
    site_.Server().ServeStalling(AddOnSite::Route(ai, "runtime.so"), aiRuntime_, 100'000);
    site_.Start();
    return site_.Catalogue(folder_ / "AddOns", ui_, pool_, log_);
  }
  // The id must be one of the listed add-ons, since the search result is dereferenced without a
  // check for the end.
  static const std::shared_ptr<AddOnChoice>& ChoiceOf(const AddOnChooser& chooser, const std::string& id) {
    return *std::ranges::find_if(chooser.Choices()->Items(),
                                 [&](const auto& choice) { return choice->Row()->AddOn().Id == id; });
  }
  // Walks up from the focused item through its parents, so that a check box inside a list counts
  // as the list having focus. With no focused item the answer is false.
  bool FocusIsIn(const char* name) const {
    for (QQuickItem* item = Window().activeFocusItem(); item; item = item->parentItem()) {
      if (item == Item(name)) return true;
    }
    return false;
  }

  const std::string aiRuntime_ = PatternText(400'000);
  AddOnSite site_;
  std::vector<std::string> log_;
};

TEST_F(MainWindowChooserTest, DownloadFocusesCancelSkipWaitsAndAFailureFocusesTheMessage) {
  const auto chooser = AddOnChooser::Create(Catalogue(), folder_.Path());
  window_->ShowStarting();
  window_->ShowAddOnChooser(chooser);
  Settle();
  EXPECT_TRUE(Shows("ChooserArea"));
  EXPECT_FALSE(Shows("StartupPanel"));
  EXPECT_TRUE(FocusIsIn("AddOnList")) << "the first check box has focus";
  EXPECT_FALSE(Read("DownloadButton", "enabled").toBool());
  // One choice is enough to hold the download midway, because "face" needs "ai", whose file is the
  // one that stalls.
  ChoiceOf(*chooser, "face")->SetIsChosen(true);
  Settle();
  EXPECT_TRUE(Read("DownloadButton", "enabled").toBool());
  Picture("main-window-chooser");

  Click("DownloadButton");
  site_.Server().WaitUntilStalled();
  Settle();
  ASSERT_TRUE(chooser->IsDownloading());
  EXPECT_TRUE(Focused("CancelButton"));
  EXPECT_TRUE(Shows("ChooserProgress"));
  // Calls the handler directly, so that the check is on the handler and does not depend on whether
  // the button can be clicked.
  window_->OnChooserSkipClick();
  EXPECT_FALSE(chooser->IsFinished()) << "Skip is ignored while downloading";
  site_.Server().ReleaseStalled();
  EXPECT_TRUE(testing::RunEventsUntil([&] { return !chooser->IsDownloading() && Focused("ChooserMessage"); }));
  EXPECT_TRUE(Shows("ChooserMessage"));
  EXPECT_FALSE(chooser->IsFinished());
  // Once the download has failed, the same Skip goes through and finishes the chooser.
  Click("SkipButton");
  EXPECT_TRUE(chooser->IsFinished());
}

TEST_F(MainWindowChooserTest, CancelStopsTheDownloadAndClosingTheWindowDismissesTheChooser) {
  const auto chooser = AddOnChooser::Create(Catalogue(), folder_.Path());
  window_->ShowAddOnChooser(chooser);
  ChoiceOf(*chooser, "ai")->SetIsChosen(true);
  Settle();
  window_->OnChooserCancelClick();  // nothing to cancel yet
  EXPECT_FALSE(chooser->IsFinished());
  Click("DownloadButton");
  site_.Server().WaitUntilStalled();
  // The server is not released in this test, so the end of the download can come from the cancel
  // alone.
  Click("CancelButton");
  EXPECT_TRUE(testing::RunEventsUntil([&] { return !chooser->IsDownloading(); }));
  EXPECT_FALSE(chooser->IsFinished());
  // The close event is refused, yet after Settle the chooser is finished and the window hidden:
  // the close serves as a dismissal.
  EXPECT_FALSE(Window().close());
  Settle();
  EXPECT_TRUE(chooser->IsFinished());
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(MainWindowChooserTest, TheStripPromptsShowsProgressAndOffersTryAgain) {
  MakeViewModel();
  const auto catalogue = Catalogue();
  // Done by hand instead of through Attached, because the view model must have its add-ons before
  // the window attaches.
  vm_->SetAddOns(catalogue);
  window_->Attach(vm_, cameraEngine_);
  Settle();
  EXPECT_FALSE(Shows("AddOnStrip"));
  std::optional<AddOnResult> result;
  // Runs detached, since the request completes only when the strip has been answered. It writes to
  // result, which therefore has to live until the last wait below has seen it filled.
  StartDetached(
      [](std::shared_ptr<AddOns> addOns, std::optional<AddOnResult>& out) -> Task<> {
        Task<AddOnResult> ensure = addOns->EnsureAsync({"ai", "face"}, "Face tracking", 0);
        out = co_await std::move(ensure);
      }(catalogue, result),
      [](std::exception_ptr) {});
  Settle();
  EXPECT_TRUE(Shows("AddOnStrip"));
  EXPECT_TRUE(Shows("AddOnDownloadButton"));
  EXPECT_FALSE(Shows("AddOnProgress"));
  EXPECT_FALSE(Shows("AddOnTryAgainButton"));
  Click("AddOnDownloadButton");
  ASSERT_TRUE(catalogue->IsDownloading());
  site_.Server().WaitUntilStalled();
  Settle();
  EXPECT_TRUE(Shows("AddOnProgress"));
  EXPECT_FALSE(Shows("AddOnDownloadButton"));
  EXPECT_TRUE(Shows("AddOnCancelButton"));
  Picture("main-window-addon-strip");
  site_.Server().ReleaseStalled();
  EXPECT_TRUE(testing::RunEventsUntil([&] { return catalogue->CanRetry(); }));
  Settle();
  EXPECT_TRUE(Shows("AddOnTryAgainButton"));
  EXPECT_FALSE(Shows("AddOnProgress"));
  // After a failure nothing is left to stop; here Cancel turns down the retry, which completes the
  // waiting request and takes the strip away.
  Click("AddOnCancelButton");
  EXPECT_TRUE(testing::RunEventsUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(Shows("AddOnStrip"));
}

}  // namespace
}  // namespace pelmorant
