#include "platform/picture/WebpFrames.h"

#include <webp/demux.h>

#include <string>

#include "platform/picture/PictureFiles.h"
#include "platform/picture/PictureError.h"

namespace pelmorant {
namespace {

[[noreturn]] void ThrowUnreadable(const std::filesystem::path& path, const std::string& reason) {
  throw PictureError("Could not read the WebP picture " + path.string() + ": " + reason + ".");
}

}  // namespace

WebpFrames::WebpFrames(const std::filesystem::path& path) : path_(path), file_(PictureFiles::Read(path)) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) ThrowUnreadable(path, "the WebP library is of another version");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData data{file_.data(), file_.size()};
  decoder_ = WebPAnimDecoderNew(&data, &options);
  if (decoder_ == nullptr) ThrowUnreadable(path, "it is damaged or not a WebP picture");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder_, &info)) {
    WebPAnimDecoderDelete(decoder_);
    ThrowUnreadable(path, "its header cannot be read");
  }
  width_ = static_cast<std::int32_t>(info.canvas_width);
  height_ = static_cast<std::int32_t>(info.canvas_height);
  frameCount_ = static_cast<std::int32_t>(info.frame_count);
}

WebpFrames::~WebpFrames() { WebPAnimDecoderDelete(decoder_); }

WebpFrames::Layout WebpFrames::Probe(const std::filesystem::path& path) {
  const auto file = PictureFiles::Read(path);
  const WebPData data{file.data(), file.size()};
  WebPDemuxer* demuxer = WebPDemux(&data);
  if (demuxer == nullptr) ThrowUnreadable(path, "it is damaged or not a WebP picture");
  const Layout layout{static_cast<std::int32_t>(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH)),
                      static_cast<std::int32_t>(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT)),
                      static_cast<std::int32_t>(WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT))};
  WebPDemuxDelete(demuxer);
  return layout;
}

bool WebpFrames::Next(std::span<const std::uint8_t>& bgra, std::int32_t& delayMs) {
  if (!WebPAnimDecoderHasMoreFrames(decoder_)) return false;
  std::uint8_t* pixels = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder_, &pixels, &timestamp)) ThrowUnreadable(path_, "a frame is damaged");
  // The decoder gives each frame's end time; its delay is the time since the previous one.
  delayMs = timestamp - lastTimestamp_;
  lastTimestamp_ = timestamp;
  bgra = std::span<const std::uint8_t>(pixels, static_cast<std::size_t>(width_) * height_ * 4);
  return true;
}

}  // namespace pelmorant
