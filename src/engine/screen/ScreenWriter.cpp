/*
 * Puts FFmpeg's MediaWriter behind IScreenWriter and turns a failed start into an error text.
 * TryCreateWriter calls the factory once; the writer it returns then takes pictures and sound
 * until Finish completes the file. Failures after the start are not caught here and reach the
 * caller as exceptions.
 */
#include "engine/screen/ScreenWriter.h"

#include <system_error>

#include <fmt/format.h>

#include "engine/clips/ClipRecorder.h"
#include "platform/ffmpeg/MediaWriter.h"

namespace pelmorant {
namespace {

class MediaScreenWriter final : public IScreenWriter {
 public:
  // Opens the MediaWriter in the initialiser, so a failure there throws out of the constructor and
  // no half-made writer exists.
  MediaScreenWriter(const ScreenWriterRequest& request, bool hardware)
      : writer_(request.Path, hardware ? VideoEncoderKind::Hardware : VideoEncoderKind::Software,
                VideoEncoding{.Width = request.Size.Width,
                              .Height = request.Size.Height,
                              .FrameRate = request.FramesPerSecond,
                              .BitRate = request.BitsPerSecond,
                              .TickTimes = true,
                              .Fragmented = true,
                              .PeakConstrained = true,
                              .Bt709 = true,
                              .Sound = request.Sound}) {}
  // Times pass through unscaled, in 100-ns ticks: at 30 frames per second a frame lasts about
  // 333,333 of them.
  void WriteVideo(const Nv12Image& frame, std::int64_t time, std::int64_t duration) override {
    writer_.WriteAt(frame.Bytes(), time, duration);
  }
  void WriteAudio(std::span<const std::int16_t> stereo, std::int64_t time) override {
    writer_.WriteSound(stereo, time);
  }
  void Finish() override { writer_.Finish(); }
  std::string Encoder() const override { return writer_.Description(); }
  std::string RateControl() const override { return writer_.RateControl(); }

 private:
  MediaWriter writer_;
};

}  // namespace

ScreenWriterFactory MediaScreenWriterFactory() {
  return [](const ScreenWriterRequest& request, bool hardware) -> std::unique_ptr<IScreenWriter> {
    return std::make_unique<MediaScreenWriter>(request, hardware);
  };
}

// Makes no second attempt: after a hardware failure the caller has to call again with `hardware`
// false to get the software encoder.
ScreenWriterResult TryCreateWriter(const ScreenWriterFactory& factory, const ScreenWriterRequest& request,
                                   bool hardware, const std::function<void(const std::string&)>& log) {
  try {
    auto writer = factory(request, hardware);
    // Encoder and RateControl are asked of the writer just opened, so the line tells what is in
    // use. This runs inside the try, so an exception thrown while logging also comes back as Error
    // and the writer is destroyed.
    if (log) {
      log(fmt::format("Screen recording encoder: {}, {}x{} at {} fps, {}{}", writer->Encoder(), request.Size.Width,
                      request.Size.Height, request.FramesPerSecond, writer->RateControl(),
                      request.Sound ? ", AAC 48 kHz stereo 192 kbps" : ", no audio"));
    }
    return ScreenWriterResult{.Error = std::nullopt, .Writer = std::move(writer)};
  } catch (const std::exception& error) {
    return ScreenWriterResult{
        .Error = fmt::format("Could not start the {} encoder: {}", hardware ? "hardware" : "software",
                             ClipRecorder::DescribeFailure(error)),
        .Writer = nullptr};
  }
}

}  // namespace pelmorant
