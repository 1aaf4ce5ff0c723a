/*
 * Runs the photo view model's AI tools end to end: small models are generated once, served over
 * local HTTP, downloaded, loaded by the real runtime and applied to an open picture. The fixture
 * records status and progress announcements, while the latched service counts loads, removals and
 * disposals and can hold a run at a step. Held runs let a test switch pictures, add layers or
 * release the models midway. Undo steps are the usual measure of whether a result was applied. A
 * test opens a picture and calls UseAi before it runs a tool.
 */
#include <algorithm>
#include <map>

#include "engine/photo/PhotoAiService.h"
#include "model/photo/AreaMask.h"
#include "platform/onnx/OnnxRuntime.h"
#include "support/LocalHttpServer.h"
#include "support/Sha256Text.h"
#include "support/TestModels.h"
#include "viewmodels/photo/PhotoAiLatches.h"
#include "viewmodels/photo/PhotoMarksTestKit.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using Step = testing::LatchedAi::Step;

// The exact status text for a result that arrives after its picture was left.
constexpr std::string_view kBackgroundTooLate =
    "Remove background finished after the picture changed, so it was not applied.";

// The photo view model over the real photo AI service, whose small models of the real shapes are
// served from 127.0.0.1, through latches that count and hold its steps.
class PhotoViewModelAiTest : public testing::PhotoMarksTestKit {
 protected:
  // The models are built once for the whole suite; the tests just read them.
  static void SetUpTestSuite() {
    for (const char* kind : {"background", "area", "doubler"}) {
      testing::MakeTestModel(kind, Models() / (std::string(kind) + ".onnx"));
    }
  }
  static const fs::path& Models() {
    static const testing::TempFolder folder;
    return folder.Path();
  }

  PhotoViewModelAiTest() {
    for (const char* kind : {"background", "area", "doubler"}) {
      // The server reads these strings while sending, so they must stay put: elements of a
      // std::map do not move when others are added. The map is also declared before the server and
      // so is destroyed after it.
      const std::string& content = served_[kind] = testing::ReadText(Models() / (std::string(kind) + ".onnx"));
      server_.Serve(std::string("/") + kind, content);
    }
    server_.Start();
    fs::create_directories(folder_ / "ai");
    // The service is told to look for the runtime in this folder, so the library is linked there
    // instead of being copied.
    fs::create_symlink(testing::OnnxRuntimeFolder() / OnnxRuntime::kLibraryName,
                       folder_ / "ai" / OnnxRuntime::kLibraryName);
    // Keeps every announced status, including the empty one that ends a run, but just the progress
    // values that are set. Tests compare the order of these lists.
    photo_->SubscribePropertyChanged([this](Observable&, const PropertyChangedEventArgs& args) {
      if (args.PropertyName == "AiStatus") statuses_.push_back(photo_->AiStatus());
      if (args.PropertyName == "AiProgress" && photo_->AiProgress()) progress_.push_back(*photo_->AiProgress());
    });
  }

  // The models of the two tools, downloaded from the server's paths (one that serves nothing
  // answers 404).
  void UseAi(const std::string& background = "background", const std::string& area = "area") {
    // Kept out of the constructor so a test can see the view model without AI first, or swap in
    // other models. Calling it again makes a new service with fresh counts.
    auto service = std::make_shared<PhotoAiService>([this] { return folder_ / "ai"; }, *pool_,
                                                    Published("the background removal model", background),
                                                    Published("the area removal model", area));
    ai_ = std::make_shared<testing::LatchedAi>(service, *ui_);
    photo_->SetPhotoAi(ai_);
  }
  // A kind that is not served still gets a well-formed entry, with the hash and size of the text
  // "none". The download then fails on the 404 answer and not on a malformed description.
  ModelFile Published(const std::string& name, const std::string& kind) const {
    const auto served = served_.find(kind);
    const std::string content = served == served_.end() ? std::string("none") : served->second;
    return ModelFile{name, server_.Url("/" + kind), testing::Sha256Text(content),
                     static_cast<std::int64_t>(content.size()), folder_ / "Models" / (kind + ".onnx")};
  }

  void RunAi(PhotoAiTool tool) { testing::StartedTask<void>(photo_->RunAiAsync(tool)).Wait(*ui_); }
  // Starts the tool and serves the UI thread until the run waits at the step.
  testing::StartedTask<void> StartHeldAt(PhotoAiTool tool, Step step) {
    // The hold is armed before the run starts, otherwise the run could pass the step unheld. The
    // caller must release the step and then wait for the returned task.
    ai_->Hold(step);
    testing::StartedTask<void> run(photo_->RunAiAsync(tool));
    ui_->RunUntil([&] { return ai_->IsWaitingAt(step); });
    return run;
  }
  Guid AddPictureLayer() {
    // An opaque white 40 x 30 picture with four bytes per pixel. It is added on top, which is why
    // Top gives its id.
    EXPECT_TRUE(photo_->AddPasted(photo_->SelectedItem()->Key, PhotoPixels(PhotoPixels::Bytes(40 * 30 * 4, 255), 40, 30)));
    return Top()->Id;
  }

  // The served files' contents, which the server reads as it sends them.
  std::map<std::string, std::string> served_;
  testing::LocalHttpServer server_;
  std::shared_ptr<testing::LatchedAi> ai_;
  std::vector<std::optional<std::string>> statuses_;
  std::vector<double> progress_;
};

// The first run must go through download and load, the second straight to the removal. Both are
// applied as one undo step.
TEST_F(PhotoViewModelAiTest, TheFirstRunDownloadsAndLoadsTheModelAndTheSecondNeither) {
  OpenPicture();
  EXPECT_FALSE(photo_->CanUseAi());
  UseAi();
  EXPECT_TRUE(photo_->CanUseAi());
  const PhotoPixels before = photo_->Committed()->Pixels;

  RunAi(PhotoAiTool::RemoveBackground);
  const std::string downloading = "Downloading the background removal model (first use only)…";
  // The shortest sequence is removing, downloading, removing, none. The downloading text may
  // repeat as progress comes in, so the middle is checked as a range between the first status and
  // the last two.
  ASSERT_GE(statuses_.size(), 4u);
  EXPECT_EQ(statuses_.front(), "Removing the background…");
  EXPECT_EQ(statuses_[1], downloading);
  EXPECT_EQ(statuses_[statuses_.size() - 2], "Removing the background…");
  EXPECT_EQ(statuses_.back(), std::nullopt);
  EXPECT_TRUE(std::all_of(statuses_.begin() + 1, statuses_.end() - 2, [&](const auto& s) { return s == downloading; }));
  ASSERT_FALSE(progress_.empty());
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_EQ(progress_.back(), 1.0);
  EXPECT_EQ(photo_->AiProgress(), std::nullopt);
  EXPECT_FALSE(photo_->IsAiBusy());
  EXPECT_EQ(photo_->AiError(), std::nullopt);
  EXPECT_NE(photo_->Committed()->Pixels, before);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(server_.Requests(), 1);
  EXPECT_EQ(ai_->State().Loads, 1);

  statuses_.clear();
  progress_.clear();
  RunAi(PhotoAiTool::RemoveBackground);
  // The second run announces no download, and the request and load counts stay at 1 while the
  // removals reach 2: the loaded model is used again.
  EXPECT_EQ(statuses_, (std::vector<std::optional<std::string>>{"Removing the background…", std::nullopt}));
  EXPECT_TRUE(progress_.empty());
  EXPECT_EQ(server_.Requests(), 1);
  EXPECT_EQ(ai_->State().Loads, 1);
  EXPECT_EQ(ai_->State().Removals, 2);
  EXPECT_EQ(Steps(), 2);
}

// A selected pasted picture is what the tool works on, and the base stays as it was. A placed
// number is also a selected pasted image, but not a target for the tool.
TEST_F(PhotoViewModelAiTest, ASelectedPictureLayerIsTheTargetButASelectedNumberIsNot) {
  OpenPicture();
  UseAi();
  const Guid layer = AddPictureLayer();
  const PhotoPixels base = photo_->Committed()->Pixels;
  const PhotoPixels layerPixels = Top()->Pixels;
  RunAi(PhotoAiTool::RemoveBackground);
  EXPECT_EQ(photo_->Committed()->Pixels, base);
  EXPECT_NE(photo_->Committed()->Find(layer)->Pixels, layerPixels);

  photo_->SetTool(PhotoTool::Number);
  ASSERT_TRUE(photo_->PlaceNumberAt(50, 50));
  ASSERT_TRUE(photo_->HasSelectedPastedImage());
  // With no target layer the run falls back to the base picture, which the checks below confirm:
  // the base changes and the number's pixels do not.
  EXPECT_EQ(photo_->ToolTarget(), nullptr);
  const PhotoPixels numberPixels = Top()->Pixels;
  RunAi(PhotoAiTool::RemoveBackground);
  EXPECT_NE(photo_->Committed()->Pixels, base);
  EXPECT_EQ(Top()->Pixels, numberPixels);
}

// A result belongs to the picture the run started on. After a switch it must be dropped for both
// pictures, and the user is told in the status line.
TEST_F(PhotoViewModelAiTest, ASwitchDuringAHeldRemovalLeavesThePicturesAndSaysSo) {
  // Opened first so that it is in the strip to switch to; p.png is opened last and is the one the
  // run starts on.
  Open(Picture(folder_ / "Snapshots" / "b.png", 200, 100));
  OpenPicture();
  UseAi();
  // Held before the real removal, so the switch surely happens before a result exists.
  const testing::StartedTask<void> run = StartHeldAt(PhotoAiTool::RemoveBackground, Step::Remove);
  EXPECT_TRUE(photo_->IsAiBusy());
  EXPECT_FALSE(photo_->CanUseAi());
  const auto& items = photo_->Strip()->Items();
  photo_->SetSelectedItem(*std::find_if(items.begin(), items.end(), [](const auto& item) { return item->Name == "b.png"; }));
  Settle();
  ai_->Release(Step::Remove);
  run.Wait(*ui_);
  EXPECT_EQ(photo_->Status(), std::string(kBackgroundTooLate));
  EXPECT_EQ(photo_->AiStatus(), std::nullopt);
  // No step on b.png here, and none on p.png after going back to it below.
  EXPECT_EQ(Steps(), 0);
  photo_->SetSelectedItem(*std::find_if(items.begin(), items.end(), [](const auto& item) { return item->Name == "p.png"; }));
  Settle();
  EXPECT_EQ(Steps(), 0);
}

// The target is fixed when the run starts, so adding a layer meanwhile neither cancels the removal
// nor redirects it to the new layer.
TEST_F(PhotoViewModelAiTest, ALayerAddedDuringAHeldRemovalStaysAndOneUndoTakesBackTheRemovalOnly) {
  OpenPicture();
  UseAi();
  const PhotoPixels before = photo_->Committed()->Pixels;
  const testing::StartedTask<void> run = StartHeldAt(PhotoAiTool::RemoveBackground, Step::Remove);
  AddPictureLayer();
  ai_->Release(Step::Remove);
  run.Wait(*ui_);
  // One step for the layer and one for the removal, with the removal on top because it was applied
  // later. Undoing it restores the base pixels and keeps the layer, so the result was merged into
  // the current state and did not replace it with the earlier one.
  EXPECT_EQ(Steps(), 2);
  EXPECT_NE(photo_->Committed()->Pixels, before);
  ASSERT_TRUE(photo_->Undo());
  EXPECT_EQ(photo_->Committed()->Pixels, before);
  EXPECT_EQ(Layers(), 1u);
}

// A failed download leaves the error on show, changes nothing and remembers the tool for a retry.
// The error of the area tool goes away with its mask, while the background tool's error does not
// depend on the mask.
TEST_F(PhotoViewModelAiTest, AFailedDownloadShowsItsTextAndARetryRunsTheLastToolAgain) {
  struct Case {
    PhotoAiTool Tool;
    std::string Model;
    bool ClearingTheMaskClearsTheError;
  };
  for (const Case& c : {Case{PhotoAiTool::RemoveBackground, "the background removal model", false},
                        Case{PhotoAiTool::RemoveArea, "the area removal model", true}}) {
    SCOPED_TRACE(c.Model);
    OpenPicture();
    UseAi("missing", "missing");
    // The server counts over the whole test, so the second case needs its own starting point.
    const int requests = server_.Requests();
    photo_->SetTool(PhotoTool::RemoveArea);
    // Painted for both tools: the area tool would not run without a mask, and the background case
    // needs one to show that clearing it leaves the error alone.
    photo_->PaintAt(100, 100);
    RunAi(c.Tool);
    ASSERT_TRUE(photo_->AiError());
    EXPECT_EQ(photo_->AiError()->rfind("Couldn't download " + c.Model, 0), 0u) << *photo_->AiError();
    EXPECT_TRUE(photo_->CanRetryAi());
    EXPECT_EQ(photo_->LastAiTool(), c.Tool);
    // Exactly one more request: the run does not try again by itself.
    EXPECT_EQ(server_.Requests(), requests + 1);
    EXPECT_EQ(Steps(), 0);

    const std::string error = *photo_->AiError();
    RunAi(photo_->LastAiTool());
    EXPECT_EQ(server_.Requests(), requests + 2);
    // The retry goes to the server again and fails with the same text, so the text is built afresh
    // and not appended to.
    EXPECT_EQ(photo_->AiError(), error);

    photo_->ClearAreaMask();
    EXPECT_EQ(photo_->AiError().has_value(), !c.ClearingTheMaskClearsTheError);
    // Escape deals with the mask and the active tool first, so the tool is put away to let this
    // one Escape reach the error.
    photo_->SetTool(PhotoTool::None);
    photo_->Escape();
    EXPECT_EQ(photo_->AiError(), std::nullopt);
    EXPECT_FALSE(photo_->CanRetryAi());
  }
}

// Two failures after a good download: a model that does not work as a background remover, and a
// removal whose bytes are one short. Both must end as an error with a retry and no undo step; the
// short result must not reach the picture.
TEST_F(PhotoViewModelAiTest, AModelThatFailsOrAResultOfTheWrongSizeIsTheRunsError) {
  struct Case {
    std::string Background;
    bool CutTheResult;
  };
  for (const Case& c : {Case{"doubler", false}, Case{"background", true}}) {
    SCOPED_TRACE(c.Background);
    OpenPicture();
    UseAi(c.Background);
    ai_->State().CutNextResult = c.CutTheResult;
    logs_.clear();
    RunAi(PhotoAiTool::RemoveBackground);
    ASSERT_TRUE(photo_->AiError());
    EXPECT_EQ(photo_->AiError()->rfind("Couldn't remove the background: ", 0), 0u) << *photo_->AiError();
    // The prefix alone would not do: a reason has to follow it.
    EXPECT_GT(photo_->AiError()->size(), std::string("Couldn't remove the background: ").size());
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_EQ(logs_[0].rfind("Photo: RemoveBackground failed: ", 0), 0u) << logs_[0];
    EXPECT_TRUE(photo_->CanRetryAi());
    EXPECT_EQ(Steps(), 0);
  }
}

// Releasing during a load cannot dispose a remover that does not exist yet. The run has to notice
// it once the load ends, dispose the new remover and stop before the removal.
TEST_F(PhotoViewModelAiTest, ReleasingTheModelsDuringAHeldLoadEndsTheRunAfterItAndStartsNothing) {
  OpenPicture();
  UseAi();
  const testing::StartedTask<void> run = StartHeldAt(PhotoAiTool::RemoveBackground, Step::Load);
  photo_->ReleaseModels();
  // The load is still held, so there is nothing to dispose so far.
  EXPECT_EQ(ai_->State().Disposals, 0);
  ai_->Release(Step::Load);
  run.Wait(*ui_);
  EXPECT_EQ(ai_->State().Loads, 1);
  EXPECT_EQ(ai_->State().Removals, 0);
  // Disposed exactly once although the release came before the load was done; otherwise the loaded
  // model would be left behind.
  EXPECT_EQ(ai_->State().Disposals, 1);
  EXPECT_FALSE(photo_->IsAiBusy());
  EXPECT_EQ(Steps(), 0);

  const int requests = server_.Requests();
  statuses_.clear();
  // The release is final for this view model: a later run announces no status and sends no
  // request, and a second release does not dispose again.
  RunAi(PhotoAiTool::RemoveBackground);
  photo_->ReleaseModels();
  EXPECT_TRUE(statuses_.empty());
  EXPECT_EQ(server_.Requests(), requests);
  EXPECT_EQ(ai_->State().Disposals, 1);
}

// A download can report from elsewhere after the window has closed. The reporter must therefore
// not rely on the view model still being there.
TEST_F(PhotoViewModelAiTest, AProgressReportAfterTheViewModelIsGoneDoesNothing) {
  OpenPicture();
  UseAi();
  RunAi(PhotoAiTool::RemoveBackground);
  const std::function<void(double)> report = ai_->State().LastProgress;
  ASSERT_TRUE(report);
  Settle();
  photo_.reset();
  report(0.5);
  // At least one queued action shows that the report did reach the UI thread and ran there after
  // the view model was destroyed, so the test does not pass just because nothing happened.
  EXPECT_GE(ui_->RunPending(), 1);
}

// The strokes keep the raw points of the drag, while the mask handed to the model is filled with
// dabs along the way.
TEST_F(PhotoViewModelAiTest, ADragOfAHundredUnitsPaintsTenDabsAndTheAppliedRemovalForgetsTheMask) {
  OpenPicture();
  UseAi();
  photo_->SetTool(PhotoTool::RemoveArea);
  photo_->PaintAt(100, 100);
  photo_->PaintTo(200, 100);
  ASSERT_TRUE(photo_->HasAreaMask());
  ASSERT_EQ(photo_->AreaStrokes().size(), 1u);
  EXPECT_EQ(photo_->AreaStrokes()[0].Points, (std::vector<PhotoPoint>{{100, 100}, {200, 100}}));
  EXPECT_EQ(photo_->AreaStrokes()[0].Size, 40);

  // One byte per pixel of the 400 x 300 picture. The brush size is 40, so a dab reaches 20 pixels,
  // and dabs sit 10 apart: the press at 100, then ten more from 110 to 200, eleven in total.
  PhotoPixels::Bytes expected(400 * 300, 0);
  for (int i = 0; i <= 10; ++i) AreaMask::Paint(expected, 400, 300, 100 + 10 * i, 100, 20, 20);
  RunAi(PhotoAiTool::RemoveArea);
  ASSERT_TRUE(ai_->State().LastMask);
  EXPECT_TRUE(*ai_->State().LastMask == expected);
  EXPECT_EQ(photo_->AiError(), std::nullopt);
  EXPECT_EQ(Steps(), 1);
  // Once applied, the mask and its strokes are gone, so a second run cannot remove the same area
  // again by accident.
  EXPECT_FALSE(photo_->HasAreaMask());
  EXPECT_TRUE(photo_->AreaStrokes().empty());
}

// Without a mask the call returns before it announces a status or asks for the model.
TEST_F(PhotoViewModelAiTest, TheAreaToolRunsOnlyOverAPaintedMask) {
  OpenPicture();
  UseAi();
  RunAi(PhotoAiTool::RemoveArea);
  EXPECT_TRUE(statuses_.empty());
  EXPECT_EQ(server_.Requests(), 0);
}

}  // namespace
}  // namespace pelmorant
