/*
 * Blurs a rectangle in each picture of a video and writes the result as a new file. BlurAsync
 * reads the length, moves to the pool and runs Blur, which makes one Encode attempt with the
 * hardware encoder and, after a PlatformError, one with software beside the output. Encode drives
 * a single loop of decode, convert, blur in place and write through one reused NV12 frame.
 * Failures leave the loop as exceptions, and BlurAsync starts the deletion of the output before
 * they reach its caller.
 */
#include "engine/edit/VideoBlurrer.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/edit/JobCleanup.h"
#include "engine/edit/ProgressSteps.h"
#include "engine/edit/SourcePictures.h"
#include "model/core/Cancellation.h"
#include "model/core/InvalidDataError.h"
#include "model/frames/Nv12Blur.h"
#include "model/frames/Nv12Image.h"
#include "model/screen/ScreenRecordingQuality.h"
#include "platform/core/PlatformError.h"
#include "platform/ffmpeg/MediaFacts.h"
#include "platform/ffmpeg/MediaFoundation.h"
#include "platform/ffmpeg/MediaWriter.h"
#include "platform/files/Files.h"

namespace pelmorant {
namespace {

std::string SizeText(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Refuses a source the blur cannot copy picture for picture.
void CheckBlurSource(const std::string& name, const VideoStreamFacts& facts) {
  if (facts.Width < 1 || facts.Height < 1 || facts.Width % 2 != 0 || facts.Height % 2 != 0) {
    throw InvalidDataError(name + " is " + SizeText(facts.Width, facts.Height) +
                           ": Blur area needs a video with even sides.");
  }
  if (facts.Rotation != 0) {
    throw InvalidDataError(name + " is stored turned by " + std::to_string(facts.Rotation) +
                           " degrees, which Blur area cannot handle yet.");
  }
}

// The colours describe the converted pictures rather than the stored stream, since the encoder
// receives the NV12 that ConvertNv12 makes.
VideoEncoding BlurEncoding(const SourcePictures& pictures) {
  const VideoStreamFacts& facts = pictures.Facts();
  VideoEncoding encoding;
  encoding.Width = facts.Width;
  encoding.Height = facts.Height;
  encoding.FrameRate = pictures.WholeRate();
  encoding.BitRate =
      ScreenRecordingQuality::Bitrate(RecordingQuality::High, facts.Width, facts.Height, encoding.FrameRate);
  encoding.TickTimes = true;
  encoding.Colours = pictures.ConvertedColours();
  encoding.ReplaceFile = true;
  return encoding;
}

// The error code overload keeps a failed removal from replacing the exception being handled when
// this is called.
void RemoveIfPresent(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Pairs the media framework's start with its shut-down for one blur.
struct MediaFrameworkStart {
  MediaFrameworkStart() { MediaFoundation::Startup(); }
  ~MediaFrameworkStart() { MediaFoundation::Shutdown(); }
};

}  // namespace

Task<void> VideoBlurrer::BlurAsync(std::filesystem::path source, std::filesystem::path output, PixelRect area,
                                   FractionProgress progress, std::stop_token cancellation, IExecutor& pool,
                                   IClock& clock, VideoWriterFactory writers) {
  const std::int64_t length = LengthOf(source);
  co_await ResumeOn(pool);
  // A coroutine cannot co_await inside a catch block, so the exception is kept here and the
  // cleanup awaited after it.
  std::exception_ptr failure;
  try {
    Blur(source, output, area, length, progress, cancellation, writers);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A named task: g++ 12 may destroy temporaries of a co_await twice.
    Task<void> cleanup = DeleteOutputAndRethrow(failure, output, clock, pool);
    co_await std::move(cleanup);
  }
}

std::int64_t VideoBlurrer::LengthOf(const std::filesystem::path& path) {
  try {
    const MediaFacts facts = ReadMediaFacts(path);
    // An estimated length is reported as 0, like an unreadable one, so callers have one value for
    // an unknown length.
    return facts.DurationIsEstimate ? 0 : facts.Duration;
  } catch (const PlatformError&) {
    return 0;
  }
}

void VideoBlurrer::Blur(const std::filesystem::path& source, const std::filesystem::path& output, const PixelRect& area,
                        std::int64_t length, const FractionProgress& progress, const std::stop_token& cancellation,
                        const VideoWriterFactory& writers) {
  const MediaFrameworkStart framework;
  std::string hardwareMessage;
  try {
    Encode(source, output, area, length, true, progress, cancellation, writers);
    return;
  } catch (const PlatformError& error) {
    // A PlatformError that arrives after a stop request ends the job here, so no second attempt
    // starts for a cancelled blur.
    if (cancellation.stop_requested()) throw;
    hardwareMessage = error.what();
  }
  // The suffix is added to the whole name, so clip.mp4 becomes clip.mp4.software in the same
  // folder, and `output` is replaced only once the software file is finished.
  std::filesystem::path software = output;
  software += ".software";
  try {
    Encode(source, software, area, length, false, progress, cancellation, writers);
    ReplaceFile(software, output);
  } catch (const PlatformError& error) {
    RemoveIfPresent(software);
    // The software error becomes the nested exception, and the new outer one is a runtime_error
    // whose text holds both messages.
    std::throw_with_nested(
        std::runtime_error(std::string(error.what()) + " (with the hardware encoder: " + hardwareMessage + ")"));
  } catch (...) {
    RemoveIfPresent(software);
    throw;
  }
}

void VideoBlurrer::Encode(const std::filesystem::path& source, const std::filesystem::path& output,
                          const PixelRect& area, std::int64_t length, bool hardware, const FractionProgress& progress,
                          const std::stop_token& cancellation, const VideoWriterFactory& writers) {
  const std::string name = source.filename().string();
  SourcePictures pictures(source, name);
  const VideoStreamFacts& facts = pictures.Facts();
  // Checked before the writer is made, so a refused source does not reach the output.
  CheckBlurSource(name, facts);
  const std::unique_ptr<IVideoFileWriter> writer = writers(output, hardware, BlurEncoding(pictures));
  // Set before the first Next, because entries are matched to pictures by their count from the
  // start.
  pictures.UseTimes(SourcePictures::ReadTimes(source, name));
  Nv12Image frame(facts.Width, facts.Height);
  ProgressSteps steps(progress, length);
  for (;;) {
    ThrowIfCancellationRequested(cancellation);
    if (!pictures.Next()) break;
    // Larger pictures pass and are converted to the stream's size; only smaller ones are refused.
    if (pictures.PictureWidth() < facts.Width || pictures.PictureHeight() < facts.Height) {
      throw InvalidDataError(name + " decodes at " + SizeText(pictures.PictureWidth(), pictures.PictureHeight()) +
                             ", smaller than its " + SizeText(facts.Width, facts.Height) + ".");
    }
    pictures.ConvertNv12(frame.Bytes(), facts.Width, facts.Height);
    Nv12Blur::Blur(frame.Bytes(), facts.Width, facts.Height, area);
    writer->WriteAt(frame.Bytes(), pictures.Time(), pictures.Duration());
    // Progress is the end of the written picture: one at 333,333 lasting 333,333 ticks reports
    // 666,666.
    steps.Reached(pictures.Time() + pictures.Duration());
  }
  if (pictures.Count() == 0) throw InvalidDataError(name + " has no video frames.");
  ThrowIfCancellationRequested(cancellation);
  writer->Finish();
  steps.Done();
}

}  // namespace pelmorant
