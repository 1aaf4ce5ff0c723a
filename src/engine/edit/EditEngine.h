#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/edit/EditComposition.h"
#include "engine/edit/Percent.h"
#include "model/core/Event.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/edit/FootageProbe.h"
#include "model/edit/Project.h"
#include "model/edit/ShrinkPlan.h"
#include "model/screen/RecordingQuality.h"
#include "model/time/Clock.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

class PreviewPlayer;

// The video editor's media back end. One engine holds the editor's preview player: loading a
// project into it, seeking, playing muted into a time and reporting the position while it plays.
// A gate lets one player operation run at a time; each runs its blocking steps on `pool` (which
// outlives every operation) and continues there, sharing ownership of the engine's state, so the
// engine may go while one still runs. After Close every operation returns at once. The static
// operations hold no state and take no lock, so they may run while a preview plays.
class EditEngine {
 public:
  using LogFunction = std::function<void(const std::string&)>;

  // Creates the gate, the paused player without a source (not muted) and the stopped position
  // timer; `log` takes the engine's log lines.
  explicit EditEngine(IExecutor& pool, LogFunction log = {});
  // Disposes.
  ~EditEngine();
  EditEngine(const EditEngine&) = delete;
  EditEngine& operator=(const EditEngine&) = delete;

  // The preview player, for the preview element; the view model pauses and starts it directly.
  const std::shared_ptr<PreviewPlayer>& Player() const;

  // (position, playing): every 50 ms while the player plays and once when it stops, raised on the
  // position timer's thread; never while PlayIntoAsync runs or after Close.
  Event<TimeSpan, bool>& PlaybackChanged();

  // Shows the project in the preview: none, or a project of zero length, empties the player. A
  // missing footage file, a preview that fails ("The preview did not open: " + the failure's name
  // + " " + message) or one that does not open within 10 s fails the load and leaves the player
  // without a source.
  Task<void> LoadAsync(std::optional<Project> project);
  // Moves the preview to `position` and waits until its picture is shown, at most 3 s.
  Task<void> SeekAsync(TimeSpan position);
  // Plays the preview muted until it reaches `target` (+50 ms), ends by itself or 2 s pass, then
  // pauses, restoring its muting; no position report is raised meanwhile.
  Task<void> PlayIntoAsync(TimeSpan target);
  // Closes: from the call on the engine counts as closed (no operation starts, no report is
  // raised), then it waits for a running operation, stops the position timer (waiting for a
  // running report unless called from one) and closes the player. Final; later calls, also from a
  // report's handler while another thread closes, return at once. Dispose blocks; DisposeAsync
  // continues on the pool.
  void Dispose();
  Task<void> DisposeAsync();
  bool IsClosed() const;

  // The picture of the file's first video stream at `at` (the last one for a time past the end),
  // scaled to exactly width x height, as JPEG bytes. Throws MediaOpenError or PlatformError when
  // the file cannot be read. Thumbnail blocks; ThumbnailAsync runs it on `pool`, continuing there.
  static std::vector<std::uint8_t> Thumbnail(const std::filesystem::path& path, TimeSpan at, std::int32_t width,
                                             std::int32_t height);
  static Task<std::vector<std::uint8_t>> ThumbnailAsync(std::filesystem::path path, TimeSpan at, std::int32_t width,
                                                        std::int32_t height, IExecutor& pool);

  // What the file is: a video (length, shown size, sound), a sound file, or a refusal with a
  // detail. Never fails for a bad file. Probe blocks; ProbeAsync runs it on `pool`.
  static FootageProbe Probe(const std::filesystem::path& path);
  static Task<FootageProbe> ProbeAsync(std::filesystem::path path, IExecutor& pool);

  // The refusal for the FFmpeg error codes that reading a file as video and as sound met.
  static std::string RefusalFor(const std::vector<int>& codes);

  // The project's composition: the main track's pieces in order of Start with black before
  // each gap and after the last one up to the timeline's length, every further video track as
  // an overlay layer, and every audio track's pieces with sound as sound tracks at their heard
  // volume. Each file is opened once. Throws std::runtime_error "Could not open " + path + ": " +
  // reason when a file cannot be read, or naming a segment's missing footage. Blocks while the
  // files are opened; BuildCompositionAsync does that on `worker` and continues on `back`.
  static EditComposition BuildComposition(const Project& project);
  static Task<EditComposition> BuildCompositionAsync(Project project, IExecutor& worker, IExecutor& back);

  // Renders the project to an MP4 file at `path`, which the caller chose for this job (its own
  // ".part" file, replaced when it exists): H.264 of the plan's size and bit rate, else of the
  // project's frame size at the quality's bit rate, at `framesPerSecond`, tagged BT.709 studio
  // range; AAC 48 kHz stereo at 192 kbit/s without a plan, with one at 128 kbit/s when the
  // project has sound and none at all when it has not. The encoder is VAAPI when a device opens,
  // else libx264, chosen once. Runs on `pool`; progress is frames written over all frames, and
  // cancellation is checked at every frame (OperationCanceled). A failure or cancellation
  // deletes the file with TryDeleteAsync on `clock`, then propagates; messages are sentences such
  // as "Could not open " + path + ": " + reason or "the video could not be encoded (" + reason +
  // ")" with reason CodecNotFound, InvalidProfile or Unknown.
  static Task<void> ExportAsync(Project project, std::filesystem::path path, RecordingQuality quality,
                                std::int32_t framesPerSecond, FractionProgress progress, std::stop_token cancellation,
                                std::optional<ShrinkPlan> plan, IExecutor& pool, IClock& clock);

  // Deletes a media job's output: unlinks the file (never a folder; a missing file counts as
  // deleted). A busy, I/O-failing or refused delete is tried again 50 ms later on `clock`'s
  // timer, 20 attempts in all, then given up silently; any other failure propagates. Continues on
  // `resumeOn` after a wait.
  static Task<void> TryDeleteAsync(std::filesystem::path path, IClock& clock, IExecutor& resumeOn);

  // What to cut from the end of a file of `originalDuration` so that the segment's piece remains:
  // originalDuration - InPoint - Length, never below zero.
  static TimeSpan TrimFromEnd(TimeSpan originalDuration, const Segment& segment);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pelmorant
