#pragma once

#include <filesystem>
#include <stop_token>

#include "engine/edit/Percent.h"
#include "engine/edit/VideoFileWriter.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/edit/ShrinkPlan.h"
#include "model/edit/VideoShrink.h"
#include "model/time/Clock.h"

namespace pelmorant {

// Makes a smaller copy of a video file: one transcode of its pictures, scaled to the plan's size
// and encoded at the plan's bit rate with the source's picture times, colour description and
// display rotation, and of its sound as AAC 48 kHz stereo at 128 kbit/s when it has any; run once
// more at a lower rate when a size limit was missed (VideoShrink::EncodeAsync). The encoder is
// VAAPI when a device opens, else libx264, chosen once.
class VideoShrinker {
 public:
  // Writes the shrunk copy of `source` into `output` (the caller's own file, replaced) on a thread
  // of `pool`, reporting progress fractions from 0 to 1 there (from 0 again for a second run) and
  // checking `cancellation` at every picture. Failures are phrases for the caller's sentence:
  // file name + " has no video Pelmorant can read"; "the length of " + file name + " cannot be
  // read, so it cannot be fitted under a size; choose a Quality instead" (no length, or only an
  // estimate from the bit rate, with a size limit); "the video cannot be shrunk (" + reason + ")"
  // with reason CodecNotFound, InvalidProfile or Unknown; the source's reading failures. Once the
  // transcode has begun a failure or cancellation deletes `output` with
  // EditEngine::TryDeleteAsync on `clock`, then propagates.
  static Task<void> ShrinkAsync(std::filesystem::path source, std::filesystem::path output, ShrinkOptions options,
                                FractionProgress progress, std::stop_token cancellation, IExecutor& pool, IClock& clock,
                                VideoWriterFactory writers = FfmpegVideoWriters());
};

}  // namespace pelmorant
