#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>

#include "engine/edit/Percent.h"
#include "engine/edit/VideoFileWriter.h"
#include "model/core/Executor.h"
#include "model/core/PixelRect.h"
#include "model/core/Task.h"
#include "model/time/Clock.h"

namespace pelmorant {

// Copies a video with one rectangle of every picture blurred: the first video stream decoded,
// the area blurred with Nv12Blur, and H.264 written at the source's size, picture times, frame
// rate and colour description at the High recording rate, without sound. The hardware encoder
// is tried first and, when it fails with a PlatformError, the software one. Several blurs may run
// at once.
class VideoBlurrer {
 public:
  // Writes the blurred copy of `source` into `output` (the caller's own file, replaced) on a
  // thread of `pool`, reporting progress fractions from 0 to 1 there; checks `cancellation` before
  // every picture and before completing the file. A failure or cancellation deletes `output` with
  // EditEngine::TryDeleteAsync on `clock`, then propagates unchanged.
  static Task<void> BlurAsync(std::filesystem::path source, std::filesystem::path output, PixelRect area,
                              FractionProgress progress, std::stop_token cancellation, IExecutor& pool, IClock& clock,
                              VideoWriterFactory writers = FfmpegVideoWriters());

  // The video's length from its container (100-ns ticks), or 0 when it cannot be read or is only
  // an estimate from the bit rate.
  static std::int64_t LengthOf(const std::filesystem::path& path);

  // The work itself: the hardware attempt into `output`, then when that fails with a
  // PlatformError (and no cancellation was asked) the software attempt into output +
  // ".software", which then replaces `output`; the temporary file never stays. When both fail:
  // software message + " (with the hardware encoder: " + hardware message + ")", with the
  // software failure nested. The source's own problems and cancellation are not retried.
  static void Blur(const std::filesystem::path& source, const std::filesystem::path& output, const PixelRect& area,
                   std::int64_t length, const FractionProgress& progress, const std::stop_token& cancellation,
                   const VideoWriterFactory& writers);

  // One attempt. Refusals (InvalidDataError): name + " is " + width + "x" + height + ": Blur area
  // needs a video with even sides."; name + " is stored turned by " + degrees + " degrees, which
  // Blur area cannot handle yet."; name + " decodes at " + size + ", smaller than its " + size +
  // "."; name + " has no video frames."; and SourcePictures' texts.
  static void Encode(const std::filesystem::path& source, const std::filesystem::path& output, const PixelRect& area,
                     std::int64_t length, bool hardware, const FractionProgress& progress,
                     const std::stop_token& cancellation, const VideoWriterFactory& writers);
};

}  // namespace pelmorant
