#pragma once

#include <memory>

#include "engine/edit/EditEngine.h"
#include "model/core/Executor.h"
#include "model/time/Clock.h"
#include "viewmodels/edit/IEditEngine.h"

namespace pelmorant {

// The main view model's video-editor engine: one EditEngine, which it creates and owns, with
// the pool its blocking steps run on and the clock its deletions wait on (both outlive it).
class EditEngineAdapter final : public IEditEngine {
 public:
  EditEngineAdapter(IExecutor& pool, IClock& clock, EditEngine::LogFunction log);

  Task<FootageProbe> ProbeAsync(std::string path) override;
  Task<std::vector<std::uint8_t>> ThumbnailAsync(std::string path, TimeSpan at, std::int32_t width,
                                                 std::int32_t height) override;
  Task<void> ExportAsync(Project project, std::string path, RecordingQuality quality, std::int32_t framesPerSecond,
                         FractionProgress progress, std::stop_token cancellation,
                         std::optional<ShrinkPlan> plan) override;
  Task<void> TryDeleteAsync(std::string path) override;

  Task<void> LoadAsync(std::optional<Project> project) override;
  Task<void> SeekAsync(TimeSpan position) override;
  Task<void> PlayIntoAsync(TimeSpan target) override;
  void Play() override;
  void Pause() override;
  Event<TimeSpan, bool>& PlaybackChanged() override;
  std::shared_ptr<const PreviewPicture> LatestPicture() const override;
  Event<>& PictureReady() override;
  void SetPictureBound(PixelSize bound) override;

  bool IsClosed() const override;
  Task<void> DisposeAsync() override;

 private:
  IExecutor& pool_;
  IClock& clock_;
  EditEngine engine_;
};

}  // namespace pelmorant
