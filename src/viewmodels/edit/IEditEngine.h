#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/edit/Percent.h"
#include "engine/edit/PreviewPlayer.h"
#include "model/core/Event.h"
#include "model/core/Task.h"
#include "model/edit/FootageProbe.h"
#include "model/edit/Project.h"
#include "model/edit/ShrinkPlan.h"
#include "model/screen/RecordingQuality.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// The video editor's media back end as the main view model uses it: probing and thumbnails of
// footage, export and the deletion of a job's output, and the preview with its position reports
// and pictures. The tasks may complete on any thread; their awaiter moves where it works.
class IEditEngine {
 public:
  virtual ~IEditEngine() = default;

  // What the file is: a video, a sound file, or a refusal (never a failure for a bad file).
  virtual Task<FootageProbe> ProbeAsync(std::string path) = 0;
  // The file's picture at `at`, exactly width x height, as encoded picture bytes; fails when the
  // file cannot be read.
  virtual Task<std::vector<std::uint8_t>> ThumbnailAsync(std::string path, TimeSpan at, std::int32_t width,
                                                         std::int32_t height) = 0;

  // Renders the project to an MP4 file at `path`; a failure or cancellation deletes the file.
  virtual Task<void> ExportAsync(Project project, std::string path, RecordingQuality quality,
                                 std::int32_t framesPerSecond, FractionProgress progress,
                                 std::stop_token cancellation, std::optional<ShrinkPlan> plan) = 0;
  // Deletes a media job's output, trying again a while when the file is busy.
  virtual Task<void> TryDeleteAsync(std::string path) = 0;

  // The preview: shows a project (none empties it), seeks and waits for the picture, plays muted
  // into a time. One runs at a time; after closing they return at once.
  virtual Task<void> LoadAsync(std::optional<Project> project) = 0;
  virtual Task<void> SeekAsync(TimeSpan position) = 0;
  virtual Task<void> PlayIntoAsync(TimeSpan target) = 0;
  // Plays and pauses the preview at once; any thread.
  virtual void Play() = 0;
  virtual void Pause() = 0;
  // (position, playing) while the preview plays and once when it stops; raised on the engine's
  // threads.
  virtual Event<TimeSpan, bool>& PlaybackChanged() = 0;
  // The preview's latest picture (none before the first) and the event raised, on the player's
  // thread, when a new one is there.
  virtual std::shared_ptr<const PreviewPicture> LatestPicture() const = 0;
  virtual Event<>& PictureReady() = 0;
  // Pictures come no larger than `bound` (the preview's device pixels; none without area); any thread.
  virtual void SetPictureBound(PixelSize bound) = 0;

  // True once the engine was closed: nothing plays or reports any more.
  virtual bool IsClosed() const = 0;
  // Closes the engine after the running preview operation.
  virtual Task<void> DisposeAsync() = 0;
};

}  // namespace pelmorant
