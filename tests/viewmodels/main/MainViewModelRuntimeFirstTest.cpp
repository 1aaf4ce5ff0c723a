// The photo AI service wrapped by the main view model: a model downloads only once the "ai"
// add-on is installed, through the add-on prompt served from 127.0.0.1.
#include "viewmodels/main/MainViewModelRuntimeFirst.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/AddOnSite.h"
#include "support/StartedTask.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;
using Downloaded = Result<std::filesystem::path>;

constexpr std::int64_t kAreaModelBytes = 208'044'816;

// The wrapped service: scripted sizes, downloads counted and reported at once.
class ScriptedPhotoAi final : public IPhotoAi {
 public:
  std::int64_t DownloadSize(PhotoAiTool) override { return Missing; }
  Task<Downloaded> DownloadAsync(PhotoAiTool tool, std::function<void(double)> progress) override {
    ++Downloads;
    progress(1.0);
    co_return Downloaded::Success(tool == PhotoAiTool::RemoveArea ? "/models/area.onnx" : "/models/background.onnx");
  }
  Task<std::unique_ptr<IPhotoRemover>> LoadAsync(PhotoAiTool, std::filesystem::path) override { co_return nullptr; }

  std::int64_t Missing = 0;
  int Downloads = 0;
};

class MainViewModelRuntimeFirstTest : public MainViewModelTest {
 protected:
  // A catalogue served on 127.0.0.1, with the "ai" add-on when `withRuntime`.
  std::shared_ptr<AddOns> Serve(bool withRuntime) {
    if (withRuntime) site_.Add("ai", "AI runtime", "1", {{"libonnxruntime.so.1", "runtime"}});
    site_.Add("face", "Face tracking models", "1", {{"face_detection_yunet_2023mar.onnx", "detector"}});
    site_.Start();
    auto catalogue = site_.Catalogue(folder_ / "AddOns", ui_, pool_, addOnLog_);
    vm_->SetAddOns(catalogue);
    return catalogue;
  }

  StartedTask<Downloaded> Download(PhotoAiTool tool) {
    if (!runtimeFirst_) runtimeFirst_ = std::make_unique<MainViewModel::RuntimeFirst>(wrapped_, vm_);
    return StartedTask<Downloaded>(runtimeFirst_->DownloadAsync(tool, [this](double f) { progress_.push_back(f); }));
  }

  // Waits for the prompt, checks its text and answers it.
  void Answer(AddOns& catalogue, const std::string& text, bool download) {
    ui_->RunUntil([&] { return catalogue.IsPrompting(); });
    EXPECT_EQ(catalogue.PromptText(), text);
    if (download) {
      StartedTask<void>(catalogue.DownloadAsync()).Wait(*ui_);
    } else {
      catalogue.Cancel();
    }
  }

  AddOnSite site_;
  std::vector<std::string> addOnLog_;
  std::shared_ptr<ScriptedPhotoAi> wrapped_ = std::make_shared<ScriptedPhotoAi>();
  std::unique_ptr<MainViewModel::RuntimeFirst> runtimeFirst_;
  std::vector<double> progress_;
};

TEST_F(MainViewModelRuntimeFirstTest, ABuildWithoutTheRuntimeAddOnOrAnyAddOnsSaysSoWithoutAPrompt) {
  EXPECT_EQ(Download(PhotoAiTool::RemoveBackground).Wait(*ui_).Error(), MainViewModel::RuntimeFirst::kUnavailable)
      << "no add-on service";
  const auto catalogue = Serve(false);
  EXPECT_EQ(Download(PhotoAiTool::RemoveArea).Wait(*ui_).Error(), MainViewModel::RuntimeFirst::kUnavailable);
  EXPECT_FALSE(catalogue->IsPrompting());
  EXPECT_EQ(wrapped_->Downloads, 0);
}

TEST_F(MainViewModelRuntimeFirstTest, TheRuntimeIsOfferedFirstAndACancelAsksForARetry) {
  const auto catalogue = Serve(true);
  const auto cancelled = Download(PhotoAiTool::RemoveBackground);
  Answer(*catalogue, "Remove background needs a 1 MB download", false);
  EXPECT_EQ(cancelled.Wait(*ui_).Error(), "Remove background needs its download first. Retry to download it.");
  EXPECT_EQ(wrapped_->Downloads, 0);

  const auto installed = Download(PhotoAiTool::RemoveBackground);
  Answer(*catalogue, "Remove background needs a 1 MB download", true);
  EXPECT_EQ(installed.Wait(*ui_).Value(), "/models/background.onnx");
  EXPECT_EQ(wrapped_->Downloads, 1);
  EXPECT_EQ(vm_->MissingAddOns({"ai"}), std::vector<std::string>());
}

TEST_F(MainViewModelRuntimeFirstTest, WithTheRuntimeInstalledOnlyAMissingModelIsOffered) {
  const auto catalogue = Serve(true);
  const auto first = Download(PhotoAiTool::RemoveBackground);
  Answer(*catalogue, "Remove background needs a 1 MB download", true);
  ASSERT_TRUE(first.Wait(*ui_).Ok());

  // The model is there: no prompt, its path at once.
  const auto present = Download(PhotoAiTool::RemoveBackground);
  EXPECT_EQ(present.Wait(*ui_).Value(), "/models/background.onnx");
  EXPECT_FALSE(catalogue->IsPrompting());

  // The area model is missing: the prompt counts its bytes, then the download runs with progress.
  wrapped_->Missing = kAreaModelBytes;
  progress_.clear();
  const auto area = Download(PhotoAiTool::RemoveArea);
  Answer(*catalogue, "Remove area needs a 209 MB download", true);
  EXPECT_EQ(area.Wait(*ui_).Value(), "/models/area.onnx");
  EXPECT_EQ(progress_, std::vector<double>{1.0});
  EXPECT_EQ(wrapped_->Downloads, 3);
}

}  // namespace
}  // namespace pelmorant
