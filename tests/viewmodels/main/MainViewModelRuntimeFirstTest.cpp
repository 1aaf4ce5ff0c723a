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

// The prompt counts in millions of bytes and rounds up, so these 208.04 MB are offered as 209 MB.
constexpr std::int64_t kAreaModelBytes = 208'044'816;

// The wrapped service: scripted sizes, downloads counted and reported at once.
class ScriptedPhotoAi final : public IPhotoAi {
 public:
  // The answer is the same for either tool, so a test sets Missing to suit the tool it is about to
  // download.
  std::int64_t DownloadSize(PhotoAiTool) override { return Missing; }
  Task<Downloaded> DownloadAsync(PhotoAiTool tool, std::function<void(double)> progress) override {
    // Counted before anything else, so a count of zero proves that the wrapper never reached this
    // service.
    ++Downloads;
    // Reported once and before the task ends, which lets a test compare the whole progress list
    // with a single 1.0.
    progress(1.0);
    co_return Downloaded::Success(tool == PhotoAiTool::RemoveArea ? "/models/area.onnx" : "/models/background.onnx");
  }
  Task<std::unique_ptr<IPhotoRemover>> LoadAsync(PhotoAiTool, std::filesystem::path) override { co_return nullptr; }

  std::int64_t Missing = 0;
  int Downloads = 0;
};

// Serve comes before Download in a test: the wrapper is given just the scripted service and the
// view model, so the catalogue has to be set on the view model by then.
class MainViewModelRuntimeFirstTest : public MainViewModelTest {
 protected:
  // A catalogue served on 127.0.0.1, with the "ai" add-on when `withRuntime`.
  std::shared_ptr<AddOns> Serve(bool withRuntime) {
    // The file's content is a few bytes, yet the prompt speaks of 1 MB, again because sizes round
    // up.
    if (withRuntime) site_.Add("ai", "AI runtime", "1", {{"libonnxruntime.so.1", "runtime"}});
    // Served in both variants, so a catalogue without the runtime still has something in it.
    site_.Add("face", "Face tracking models", "1", {{"face_detection_yunet_2023mar.onnx", "detector"}});
    site_.Start();
    auto catalogue = site_.Catalogue(folder_ / "AddOns", ui_, pool_, addOnLog_);
    vm_->SetAddOns(catalogue);
    return catalogue;
  }

  StartedTask<Downloaded> Download(PhotoAiTool tool) {
    // Made on first use and then kept, so the wrapper and the view model are joined after the test
    // has set up its catalogue.
    if (!runtimeFirst_) runtimeFirst_ = std::make_unique<MainViewModel::RuntimeFirst>(wrapped_, vm_);
    // The callback writes into the fixture's list through `this`, so the task must end before the
    // fixture does.
    return StartedTask<Downloaded>(runtimeFirst_->DownloadAsync(tool, [this](double f) { progress_.push_back(f); }));
  }

  // Waits for the prompt, checks its text and answers it.
  void Answer(AddOns& catalogue, const std::string& text, bool download) {
    // The prompt opens from work on the UI queue, so the queue has to run before the text can be
    // read.
    ui_->RunUntil([&] { return catalogue.IsPrompting(); });
    EXPECT_EQ(catalogue.PromptText(), text);
    if (download) {
      // Waits for the add-on download itself to end; the photo download that asked for it is
      // awaited separately by the caller.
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

// The wrapped service's download, the prompt and the outcome in each case: which catalogue is
// served, whether the "ai" add-on is installed first, the bytes the tool's model still lacks, and
// the prompt's text and answer (none when no prompt may open).
enum class Catalogue { None, WithoutRuntime, WithRuntime };
// Serves as both the expectation and the action: NoPrompt fails the case if a prompt opens, the
// other two fail it if none does.
enum class PromptReply { NoPrompt, Cancel, Download };
struct RuntimeFirstCase {
  const char* Name;
  Catalogue Served;
  bool RuntimeInstalled;
  PhotoAiTool Tool;
  std::int64_t MissingBytes;
  PromptReply Reply;
  const char* PromptText;
  bool Succeeds;
  const char* Outcome;  // the path on success, else the error
};

// RuntimeInstalled needs a catalogue that has the "ai" add-on, since the test looks it up there.
// The second case lacks a model as well, yet no prompt opens, because the runtime the model
// depends on can't be had.
const RuntimeFirstCase kRuntimeFirstCases[] = {
    {"NoAddOnService", Catalogue::None, false, PhotoAiTool::RemoveBackground, 0, PromptReply::NoPrompt, "", false,
     MainViewModel::RuntimeFirst::kUnavailable},
    {"ABuildWithoutTheRuntime", Catalogue::WithoutRuntime, false, PhotoAiTool::RemoveArea, kAreaModelBytes,
     PromptReply::NoPrompt, "", false, MainViewModel::RuntimeFirst::kUnavailable},
    {"TheRuntimeOfferedAndCancelled", Catalogue::WithRuntime, false, PhotoAiTool::RemoveBackground, 0,
     PromptReply::Cancel, "Remove background needs a 1 MB download", false,
     "Remove background needs its download first. Retry to download it."},
    {"TheRuntimeOfferedAndInstalled", Catalogue::WithRuntime, false, PhotoAiTool::RemoveBackground, 0,
     PromptReply::Download, "Remove background needs a 1 MB download", true, "/models/background.onnx"},
    {"RuntimeAndModelPresent", Catalogue::WithRuntime, true, PhotoAiTool::RemoveBackground, 0, PromptReply::NoPrompt,
     "", true, "/models/background.onnx"},
    {"OnlyTheAreaModelMissing", Catalogue::WithRuntime, true, PhotoAiTool::RemoveArea, kAreaModelBytes,
     PromptReply::Download, "Remove area needs a 209 MB download", true, "/models/area.onnx"},
};

class MainViewModelRuntimeFirstCases : public MainViewModelRuntimeFirstTest,
                                       public ::testing::WithParamInterface<RuntimeFirstCase> {};

TEST_P(MainViewModelRuntimeFirstCases, PromptsOnlyForWhatIsMissingAndDownloadsOnlyWithTheRuntime) {
  const RuntimeFirstCase& c = GetParam();
  std::shared_ptr<AddOns> catalogue;
  // Stays null when no catalogue is served, which is why the checks below test the pointer first.
  if (c.Served != Catalogue::None) catalogue = Serve(c.Served == Catalogue::WithRuntime);
  if (c.RuntimeInstalled) {
    // Installs straight through the catalogue, without a prompt, and finishes before the photo
    // download starts.
    StartedTask<void>(catalogue->InstallAsync(catalogue->Row(*catalogue->Find("ai")), nullptr, {})).Wait(*ui_);
  }
  wrapped_->Missing = c.MissingBytes;
  const auto download = Download(c.Tool);
  // Stops at whichever comes first. Waiting for the prompt alone would never end in the cases that
  // finish without one, and waiting for the end alone would hang on an unanswered prompt.
  ui_->RunUntil([&] { return download.Done() || (catalogue && catalogue->IsPrompting()); });
  if (c.Reply == PromptReply::NoPrompt) {
    // The message is evaluated only when the check fails, and then the catalogue is known to
    // exist.
    ASSERT_FALSE(catalogue && catalogue->IsPrompting()) << *catalogue->PromptText();
  } else {
    ASSERT_TRUE(catalogue->IsPrompting()) << "no prompt opened";
    Answer(*catalogue, c.PromptText, c.Reply == PromptReply::Download);
  }
  const Downloaded outcome = download.Wait(*ui_);
  EXPECT_EQ(outcome.Ok() ? outcome.Value().string() : *outcome.Error(), c.Outcome);
  // A refused or cancelled download must not reach the wrapped service, not even to report
  // progress.
  EXPECT_EQ(wrapped_->Downloads, c.Succeeds ? 1 : 0);
  EXPECT_EQ(progress_, c.Succeeds ? std::vector<double>{1.0} : std::vector<double>{});
  if (c.Succeeds) EXPECT_EQ(vm_->MissingAddOns({"ai"}), std::vector<std::string>());
}

// GoogleTest builds the test names from these, so each Name must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MainViewModelRuntimeFirstCases, ::testing::ValuesIn(kRuntimeFirstCases),
                         [](const ::testing::TestParamInfo<RuntimeFirstCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace pelmorant
