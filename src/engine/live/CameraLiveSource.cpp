#include "engine/live/CameraLiveSource.h"

#include <condition_variable>
#include <exception>

#include <fmt/format.h>

#include "engine/live/CameraControls.h"
#include "engine/live/CameraFormatChoice.h"
#include "engine/live/LiveSourceChooser.h"
#include "model/core/ArgumentError.h"
#include "model/frames/Nv12Frame.h"
#include "model/text/Quoted.h"
#include "platform/camera/CameraSharing.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

using OpenOutcome = Result<std::optional<int>>;

// The first outcome of an open: settled once, by the first picture, a failure of the camera
// or the end of the start wait, whichever comes first.
class StartSignal {
 public:
  bool TryComplete(std::optional<int> code) {
    if (done_.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(mutex_);
    if (done_.load(std::memory_order_relaxed)) return false;
    code_ = code;
    done_.store(true, std::memory_order_release);
    changed_.notify_all();
    return true;
  }

  // Waits for the outcome at most `wait`; when none came, settles it as "no code".
  std::optional<int> Settle(std::chrono::steady_clock::duration wait) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return done_.load(std::memory_order_relaxed); });
    done_.store(true, std::memory_order_release);
    return code_;
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> code_;
};

std::string FormatText(const CameraFormat& format) {
  return fmt::format("{} {}x{} @ {}/{}", format.Subtype, format.Width, format.Height, format.RateNumerator,
                     format.RateDenominator);
}

}  // namespace

CameraLiveSource::CameraLiveSource(std::shared_ptr<CameraDevices> devices, std::optional<std::string> requestedCamera,
                                   Log log)
    : devices_(std::move(devices)),
      requestedCamera_(std::move(requestedCamera)),
      log_(std::move(log)),
      name_(requestedCamera_.value_or(kDefaultCameraName)) {
  if (!devices_) throw ArgumentError("Value cannot be null.", "devices");
  if (!log_) throw ArgumentError("Value cannot be null.", "log");
}

CameraLiveSource::~CameraLiveSource() { DisposeAsync(); }

std::optional<std::string> CameraLiveSource::RequestFor(const std::string& name) {
  if (name.empty() || name == kDefaultCameraName) return std::nullopt;
  return name;
}

std::vector<CameraDevice> CameraLiveSource::ListDevicesAsync(CameraDevices& devices) { return devices.List(); }

std::string CameraLiveSource::Name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

std::shared_ptr<CameraReader> CameraLiveSource::OpenReader() const {
  std::lock_guard lock(mutex_);
  return reader_;
}

std::vector<CameraSetting> CameraLiveSource::Settings() {
  const auto reader = OpenReader();
  if (!reader) return {};
  return CameraControls::List(reader->Controller(), log_);
}

Result<> CameraLiveSource::SetSetting(const std::string& name, double value, bool automatic) {
  const auto reader = OpenReader();
  if (!reader) return Result<>::Fail(Quoted(Name()) + " is not open.");
  return CameraControls::Set(reader->Controller(), name, value, automatic);
}

std::shared_ptr<ILiveSource> CameraLiveSource::CreateReplacement() {
  return std::make_shared<CameraLiveSource>(devices_, requestedCamera_, log_);
}

Result<> CameraLiveSource::StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) {
  if (!onFrame) throw ArgumentError("Value cannot be null.", "onFrame");
  if (!onFailure) throw ArgumentError("Value cannot be null.", "onFailure");
  const auto devices = ListDevicesAsync(*devices_);
  std::vector<std::string> names;
  for (const CameraDevice& device : devices) names.push_back(device.Name);
  const int index = LiveSourceChooser::Choose(names, requestedCamera_);
  if (index < 0) {
    return Result<>::Fail(requestedCamera_ ? "No video capture device matching " + Quoted(*requestedCamera_) +
                                                 " (Pelmorant itself is never used)."
                                           : "No video capture device other than Pelmorant was found.");
  }
  const CameraDevice& device = devices[std::size_t(index)];
  {
    std::lock_guard lock(mutex_);
    name_ = device.Name;
  }
  const OpenOutcome outcome = OpenAsync(device, onFrame, onFailure);
  if (!outcome.Ok()) return outcome.AsResult();
  if (const auto code = outcome.Value()) {
    // Linux has no shared read of a camera: the recovery opens it once it is free again.
    log_(fmt::format("{} is in use by another app (0x{:08X}); it cannot be read shared on Linux, so Pelmorant "
                     "takes it once that app lets it go.",
                     Quoted(device.Name), std::uint32_t(*code)));
    return Result<>::Fail(fmt::format("CameraReader.Start on {}: {}", Quoted(device.Name),
                                      CameraStartStatusName(CameraStartStatus::ExclusiveControlNotAvailable)));
  }
  return Result<>::Success();
}

OpenOutcome CameraLiveSource::OpenAsync(const CameraDevice& device, const LiveFrameHandler& onFrame,
                                        const LiveFailureHandler& onFailure) {
  const std::string quoted = Quoted(device.Name);
  std::shared_ptr<CameraReader> reader;
  try {
    reader = devices_->Open(device);
  } catch (const PlatformError& error) {
    if (CameraSharing::IsInUseByAnotherApp(error.Code())) return OpenOutcome::Success(error.Code());
    return OpenOutcome::Fail(error.what());
  }
  const auto signal = std::make_shared<StartSignal>();
  const auto begin = [&]() -> OpenOutcome {
    const auto formats = reader->Formats();
    if (formats.empty()) return OpenOutcome::Fail(quoted + " has no colour video stream.");
    if (const auto format = ChooseNativeFormat(formats)) {
      reader->SetFormat(*format);
      log_("Live Source format: " + FormatText(*format));
    } else {
      log_("Live Source has no native 1920x1080 format; the frame reader will scale.");
    }
    auto frameCallback = [signal, onFrame](const CameraFramePlanes& planes) {
      signal->TryComplete(std::nullopt);
      onFrame(Nv12View::Unchecked(planes.Luma, planes.LumaStride, planes.Chroma, planes.ChromaStride, kNv12Width,
                                  kNv12Height));
    };
    auto failureCallback = [signal, quoted, onFailure](int code, const std::string& message) {
      // Taken by another application while opening: the open itself reports it.
      if (CameraSharing::IsInUseByAnotherApp(code) && signal->TryComplete(code)) return;
      signal->TryComplete(std::nullopt);
      onFailure(fmt::format("{} failed: 0x{:08X} {}", quoted, std::uint32_t(code), message));
    };
    {
      std::lock_guard lock(mutex_);
      reader_ = reader;
    }
    const CameraStartStatus status = reader->Start(std::move(frameCallback), std::move(failureCallback));
    if (status == CameraStartStatus::ExclusiveControlNotAvailable) return OpenOutcome::Success(CameraSharing::kInUseCode);
    if (status != CameraStartStatus::Success) {
      return OpenOutcome::Fail(fmt::format("CameraReader.Start on {}: {}", quoted, CameraStartStatusName(status)));
    }
    return OpenOutcome::Success(std::nullopt);
  };
  OpenOutcome outcome;
  try {
    outcome = begin();
  } catch (const PlatformError& error) {
    outcome = CameraSharing::IsInUseByAnotherApp(error.Code()) ? OpenOutcome::Success(error.Code())
                                                               : OpenOutcome::Fail(error.what());
  } catch (const std::exception& error) {
    outcome = OpenOutcome::Fail(error.what());
  }
  if (outcome.Ok() && !outcome.Value()) outcome = OpenOutcome::Success(signal->Settle(kStartWait));
  if (!outcome.Ok() || outcome.Value()) {
    // Nothing stays open after a failure, nor when another application holds the camera.
    {
      std::lock_guard lock(mutex_);
      if (!reader_) reader_ = reader;
    }
    DisposeAsync();
  }
  return outcome;
}

void CameraLiveSource::DisposeAsync() {
  std::shared_ptr<CameraReader> reader;
  {
    std::lock_guard lock(mutex_);
    reader = std::move(reader_);
  }
  if (reader) reader->Stop();
}

}  // namespace pelmorant
