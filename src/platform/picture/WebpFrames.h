#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

struct WebPAnimDecoder;

namespace pelmorant {

// The frames of a WebP picture, still or animated (part of the picture codec layer, over
// libwebp's demuxer), each composed to the whole canvas. Used by one thread at a time.
class WebpFrames {
 public:
  // Throws PlatformError when the file cannot be read, PictureError when it is no WebP
  // picture libwebp can read.
  explicit WebpFrames(const std::filesystem::path& path);
  ~WebpFrames();
  WebpFrames(const WebpFrames&) = delete;
  WebpFrames& operator=(const WebpFrames&) = delete;

  // The canvas and the frame count, read from the container without decoding.
  struct Layout {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t FrameCount = 0;
  };

  // Reads the container's layout; throws as the constructor.
  static Layout Probe(const std::filesystem::path& path);
  // The number of frames, read from the container without decoding; throws as the constructor.
  static std::int32_t CountFrames(const std::filesystem::path& path) { return Probe(path).FrameCount; }

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int32_t FrameCount() const { return frameCount_; }

  // The next frame as straight BGRA (Width x Height pixels, rows without gaps), valid until
  // the next call, and how long it shows in milliseconds; false after the last frame.
  // Throws PictureError when a frame cannot be decoded.
  bool Next(std::span<const std::uint8_t>& bgra, std::int32_t& delayMs);

 private:
  std::filesystem::path path_;
  std::vector<std::uint8_t> file_;
  WebPAnimDecoder* decoder_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t frameCount_ = 0;
  std::int32_t lastTimestamp_ = 0;
};

}  // namespace pelmorant
