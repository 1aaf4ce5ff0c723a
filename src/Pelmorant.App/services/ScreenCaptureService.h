#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Executor.h"
#include "model/core/PixelRect.h"
#include "model/screen/ScreenTarget.h"
#include "viewmodels/screen/IScreenCapture.h"

namespace pelmorant {

class CaptureItem;
class DesktopShell;
class ScreenRecorder;

// Screen capture for the view models: the displays and windows to record, the picker, the choice
// of a part of a display, starting a recording, the microphones and their level, the size
// estimate, and the file manager. In test mode (a test recordings folder) it opens nothing and
// writes what it would have done to the log, and the picker chooses the display at 0,0 by itself.
class ScreenCaptureService final : public IScreenCapture {
 public:
  using Log = std::function<void(const std::string&)>;
  // Lets the user drag around a part of the desktop: the part in desktop pixels, or none.
  using ChoosePartFunction = std::function<Task<std::optional<PixelRect>>()>;
  using ShowPickerFunction = std::function<void(std::shared_ptr<CapturePickerViewModel>)>;

  struct Setup {
    Log WriteLog;
    ChoosePartFunction ChoosePart;
    // Shows the picker window (none: the picker is cancelled at once).
    ShowPickerFunction ShowPickerWindow;
    // The data folder's "recordings" in test mode, else none.
    std::optional<std::string> TestFolder;
    // Where recordings go without a chosen folder.
    std::string DefaultFolder;
    std::shared_ptr<IExecutor> Ui;
    std::shared_ptr<IExecutor> Pool;
  };

  // One running recording over the recorder.
  class Recording final : public IScreenRecording {
   public:
    Recording(std::shared_ptr<ScreenRecorder> recorder, std::string path, Log log);
    ~Recording() override;

    Event<Result<std::string>, std::string>& StoppedByItself() override;
    Event<std::string>& AudioLost() override;
    Event<float>& MicrophoneLevel() override;
    const std::string& Path() const override { return path_; }
    bool HasStopped() const override;
    TimeSpan Elapsed() const override;
    Result<std::string> Stop() override;

   private:
    // What the recorder's handlers reach: it outlives this handle while a late event is raised.
    struct Relay;

    std::shared_ptr<ScreenRecorder> recorder_;
    std::string path_;
    std::shared_ptr<Relay> relay_;
  };

  explicit ScreenCaptureService(Setup setup);
  ~ScreenCaptureService() override;

  std::vector<CaptureCandidate> ListTargets() override;
  std::vector<CaptureCandidate> DisplayCandidates();
  std::vector<CaptureCandidate> WindowCandidates();
  void ShowPicker(std::shared_ptr<CapturePickerViewModel> picker) override;
  Task<std::optional<CaptureCandidate>> ChoosePartAsync() override;
  Task<Result<std::shared_ptr<IScreenRecording>>> StartAsync(ScreenRecordingChoice choice,
                                                             CaptureCandidate candidate) override;
  // The text of a target in messages.
  static std::string Describe(const ScreenTarget& target);

  Result<std::vector<Microphone>> ListMicrophones() override;
  std::optional<std::string> DefaultMicrophoneId() override;
  std::shared_ptr<void> WatchMicrophoneLevel(std::optional<std::string> microphoneId,
                                             std::function<void(float)> onLevel) override;
  std::int64_t EstimateBytesPer10Minutes(std::int32_t qualityIndex, std::int32_t framesPerSecond,
                                         bool withSound) override;
  std::string DefaultFolder() const override { return setup_.DefaultFolder; }

  void OpenMicrophonePrivacySettings() override;
  void Reveal(const std::string& path) override;
  Result<> Open(const std::string& path) override;
  void OpenFolder(const std::string& folder) override;

 private:
  bool TestMode() const { return setup_.TestFolder.has_value(); }
  Task<Result<std::shared_ptr<IScreenRecording>>> StartItemAsync(std::shared_ptr<CaptureItem> item,
                                                                 ScreenRecordingChoice choice,
                                                                 std::optional<PixelRect> part);

  Setup setup_;
  std::unique_ptr<DesktopShell> shell_;
};

}  // namespace pelmorant
