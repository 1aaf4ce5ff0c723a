/*
 * Passes the view model's calls on to the editing engine. Probing, thumbnails, exports and
 * deletions are calls on the EditEngine class that get the pool, and where needed the clock, from
 * here and do not touch engine_. Loading, seeking and playing act on the one engine_, and its
 * player is asked for anew on each call that needs it.
 */
#include "Pelmorant.App/services/EditEngineAdapter.h"

#include <utility>

namespace pelmorant {

// The references are stored, not owned, and the engine gets the same pool that is later handed to
// the class-level calls.
EditEngineAdapter::EditEngineAdapter(IExecutor& pool, IClock& clock, EditEngine::LogFunction log)
    : pool_(pool), clock_(clock), engine_(pool, std::move(log)) {}

Task<FootageProbe> EditEngineAdapter::ProbeAsync(std::string path) {
  return EditEngine::ProbeAsync(std::move(path), pool_);
}

Task<std::vector<std::uint8_t>> EditEngineAdapter::ThumbnailAsync(std::string path, TimeSpan at, std::int32_t width,
                                                                  std::int32_t height) {
  return EditEngine::ThumbnailAsync(std::move(path), at, width, height, pool_);
}

Task<void> EditEngineAdapter::ExportAsync(Project project, std::string path, RecordingQuality quality,
                                          std::int32_t framesPerSecond, FractionProgress progress,
                                          std::stop_token cancellation, std::optional<ShrinkPlan> plan) {
  return EditEngine::ExportAsync(std::move(project), std::move(path), quality, framesPerSecond, std::move(progress),
                                 std::move(cancellation), std::move(plan), pool_, clock_);
}

Task<void> EditEngineAdapter::TryDeleteAsync(std::string path) {
  // The clock comes before the pool here, the reverse of the order ExportAsync takes them in.
  return EditEngine::TryDeleteAsync(std::move(path), clock_, pool_);
}

Task<void> EditEngineAdapter::LoadAsync(std::optional<Project> project) { return engine_.LoadAsync(std::move(project)); }

Task<void> EditEngineAdapter::SeekAsync(TimeSpan position) { return engine_.SeekAsync(position); }

Task<void> EditEngineAdapter::PlayIntoAsync(TimeSpan target) { return engine_.PlayIntoAsync(target); }

void EditEngineAdapter::Play() { engine_.Player()->Play(); }

void EditEngineAdapter::Pause() { engine_.Player()->Pause(); }

Event<TimeSpan, bool>& EditEngineAdapter::PlaybackChanged() { return engine_.PlaybackChanged(); }

std::shared_ptr<const PreviewPicture> EditEngineAdapter::LatestPicture() const {
  return engine_.Player()->LatestPicture();
}

// This event belongs to the player, while PlaybackChanged belongs to the engine itself.
Event<>& EditEngineAdapter::PictureReady() { return engine_.Player()->PictureReady(); }

void EditEngineAdapter::SetPictureBound(PixelSize bound) { engine_.Player()->SetPictureBound(bound); }

bool EditEngineAdapter::IsClosed() const { return engine_.IsClosed(); }

// engine_ is a member, so the adapter must be kept until the returned task has finished.
Task<void> EditEngineAdapter::DisposeAsync() { return engine_.DisposeAsync(); }

}  // namespace pelmorant
