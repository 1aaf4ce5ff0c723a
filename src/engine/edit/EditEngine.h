#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "engine/edit/EditComposition.h"
#include "engine/edit/Percent.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/edit/Project.h"
#include "model/edit/ShrinkPlan.h"
#include "model/screen/RecordingQuality.h"
#include "model/time/Clock.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// The video editor's media back end: static operations that hold no state and take no lock, so
// they may run while a preview plays.
class EditEngine {
 public:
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
};

}  // namespace pelmorant
