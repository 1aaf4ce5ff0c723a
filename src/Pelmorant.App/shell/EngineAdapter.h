#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/core/Executor.h"
#include "viewmodels/services/IPelmorantEngine.h"

namespace pelmorant {

class BackgroundEffect;
class CameraDevices;
class CameraFraming;
class ILiveSource;

// The engine host the program gives the view models: the running engine, and the operations
// that need the program's files, cameras and background effect. Holds nothing but its fixed
// references; made after the engine started and dropped with the main view model.
class EngineAdapter final : public IPelmorantEngine {
 public:
  using Log = std::function<void(const std::string&)>;

  struct Setup {
    std::shared_ptr<PelmorantEngine> Engine;
    // A run with "--test-pattern": the test clip (when set) or the synthetic pattern stands in
    // for every camera.
    bool TestRun = false;
    std::optional<std::filesystem::path> TestClip;
    std::filesystem::path DataFolder;
    // The folder of the program; its "pets" holds the starter pets.
    std::filesystem::path ProgramFolder;
    // Every camera is wrapped with these.
    std::shared_ptr<BackgroundEffect> Background;
    std::shared_ptr<CameraFraming> Framing;
    std::shared_ptr<CameraDevices> Cameras;
    // Where the blocking work runs.
    std::shared_ptr<IExecutor> Pool;
    // The application log, for the cameras' informational lines.
    Log AppLog;
    // The folder that holds the background model now; none: the data folder's "AddOns".
    std::function<std::filesystem::path()> BackgroundModelFolder;
  };

  // Overlay sizes fit within this quarter of the output frame.
  static constexpr std::int32_t kQuarterWidth = 960;
  static constexpr std::int32_t kQuarterHeight = 540;

  explicit EngineAdapter(Setup setup);

  PelmorantEngine& Engine() override { return *setup_.Engine; }
  Result<> StartRecording() override;
  Result<ClipInfo> StopRecording() override;
  Result<Overlay> AddTextOverlay(const std::string& text, std::int32_t x, std::int32_t y, float size) override;
  Task<Result<Overlay>> AddImageOverlayAsync(std::filesystem::path path, std::int32_t x, std::int32_t y) override;
  Task<Result<Overlay>> AddStarterPetAsync(std::string name, std::int32_t x, std::int32_t y,
                                           std::optional<std::filesystem::path> startersFolder) override;
  Task<std::vector<std::string>> ListLiveSourcesAsync() override;
  Task<Result<>> ChangeLiveSourceAsync(std::string name) override;
  std::shared_ptr<BackgroundEffect> Background() override { return setup_.Background; }
  CameraFraming& Framing() override { return *setup_.Framing; }
  std::filesystem::path BackgroundModelFolder() override;

  // The Live Source, not started, for a name from ListLiveSourcesAsync.
  std::shared_ptr<ILiveSource> Camera(const std::string& name) const;

  // The size within kQuarterWidth x kQuarterHeight, never enlarged, each side cut to an integer
  // and at least 1.
  static std::pair<std::int32_t, std::int32_t> FitQuarterFrame(std::int32_t width, std::int32_t height);

 private:
  const Setup setup_;
};

}  // namespace pelmorant
