#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/live/ILiveSource.h"
#include "platform/camera/CameraDevices.h"

namespace pelmorant {

// The Live Source of a real webcam. It chooses the camera with LiveSourceChooser, opens it,
// streams its native 1920x1080 format at the rate nearest 30 frames a second (or lets the
// reader scale when there is none) and hands every picture to the engine's handler on the
// reader's thread. Failures after opening go to the failure callback; the engine's recovery
// then starts the object CreateReplacement makes.
class CameraLiveSource final : public ILiveSource {
 public:
  using Log = std::function<void(const std::string&)>;

  // The name the user sees for the system's default camera.
  static constexpr const char* kDefaultCameraName = "(default camera)";

  // The camera to ask for when the user chose `name`: none (the system's default camera) for
  // kDefaultCameraName and for an empty name, so that a saved default never looks for a device
  // of that name.
  static std::optional<std::string> RequestFor(const std::string& name);

  // How long an open waits for the first picture or failure before it counts as open.
  static constexpr std::chrono::seconds kStartWait{3};

  // requestedCamera: a device name or part of one; none for the default camera.
  CameraLiveSource(std::shared_ptr<CameraDevices> devices, std::optional<std::string> requestedCamera, Log log);
  ~CameraLiveSource() override;
  CameraLiveSource(const CameraLiveSource&) = delete;
  CameraLiveSource& operator=(const CameraLiveSource&) = delete;

  // The system's video capture devices, in the system's order.
  static std::vector<CameraDevice> ListDevicesAsync(CameraDevices& devices);

  std::string Name() const override;
  std::vector<CameraSetting> Settings() override;
  Result<> SetSetting(const std::string& name, double value, bool automatic) override;
  std::shared_ptr<ILiveSource> CreateReplacement() override;
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) override;
  void DisposeAsync() override;

 private:
  // One open attempt. Its value is none when the camera is open and running, the in-use
  // code when another application holds the camera.
  Result<std::optional<int>> OpenAsync(const CameraDevice& device, const LiveFrameHandler& onFrame,
                                       const LiveFailureHandler& onFailure);
  std::shared_ptr<CameraReader> OpenReader() const;

  const std::shared_ptr<CameraDevices> devices_;
  const std::optional<std::string> requestedCamera_;
  const Log log_;
  mutable std::mutex mutex_;
  std::string name_;
  std::shared_ptr<CameraReader> reader_;
};

}  // namespace pelmorant
