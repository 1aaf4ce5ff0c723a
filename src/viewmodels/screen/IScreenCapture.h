#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/Event.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/screen/CaptureCandidate.h"
#include "model/screen/Microphone.h"
#include "model/screen/ScreenRecordingChoice.h"
#include "model/time/TimeSpan.h"
#include "viewmodels/screen/IFileReveal.h"

namespace pelmorant {

class CapturePickerViewModel;

// One running screen recording. Its events arrive on the recorder's and the audio threads.
class IScreenRecording {
 public:
  virtual ~IScreenRecording() = default;

  // Raised at most once when the recording stopped by itself: the stop's outcome (the saved
  // file's path) and the reason.
  virtual Event<Result<std::string>, std::string>& StoppedByItself() = 0;
  // A sound source went away; the recording goes on.
  virtual Event<std::string>& AudioLost() = 0;
  // The microphone's level, 0 to 1.
  virtual Event<float>& MicrophoneLevel() = 0;

  // The file being written.
  virtual const std::string& Path() const = 0;
  virtual bool HasStopped() const = 0;
  virtual TimeSpan Elapsed() const = 0;
  // Stops the recording and finishes the file: the saved file's path, or the error. Blocks while
  // the writer drains, so callers run it off the UI thread. Any number of times.
  virtual Result<std::string> Stop() = 0;
};

// What the recording view model and the video editor need of screen capture and of the desktop's
// file manager. Called on the UI thread, where its tasks also resume; ListTargets also on the pool.
class IScreenCapture : public IFileReveal {
 public:
  // The error of a start that the system's microphone permission refused.
  static constexpr std::string_view kMicrophoneDenied = "The system does not allow Pelmorant to use the microphone.";

  virtual ~IScreenCapture() = default;

  // The displays, then the windows, that can be recorded now.
  virtual std::vector<CaptureCandidate> ListTargets() = 0;
  // Shows the picker and returns at once; the caller awaits the picker's choice.
  virtual void ShowPicker(std::shared_ptr<CapturePickerViewModel> picker) = 0;
  // Lets the user drag around a part of one display; none when cancelled or not on one display.
  virtual Task<std::optional<CaptureCandidate>> ChoosePartAsync() = 0;
  // Starts recording the candidate.
  virtual Task<Result<std::shared_ptr<IScreenRecording>>> StartAsync(ScreenRecordingChoice choice,
                                                                     CaptureCandidate candidate) = 0;

  virtual Result<std::vector<Microphone>> ListMicrophones() = 0;
  virtual std::optional<std::string> DefaultMicrophoneId() = 0;
  // While the returned handle lives, `onLevel` gets the microphone's level on the audio thread.
  virtual std::shared_ptr<void> WatchMicrophoneLevel(std::optional<std::string> microphoneId,
                                                     std::function<void(float)> onLevel) = 0;
  virtual std::int64_t EstimateBytesPer10Minutes(std::int32_t qualityIndex, std::int32_t framesPerSecond,
                                                 bool withSound) = 0;
  // Where recordings go when no folder is chosen.
  virtual std::string DefaultFolder() const = 0;

  virtual void OpenMicrophonePrivacySettings() = 0;
  // Opens the file with its default program.
  virtual Result<> Open(const std::string& path) = 0;
  // Creates the folder when missing and opens it in the file manager.
  virtual void OpenFolder(const std::string& folder) = 0;
};

}  // namespace pelmorant
