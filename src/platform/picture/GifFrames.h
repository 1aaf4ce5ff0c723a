#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct GifFileType;

namespace pelmorant {

// The frames of a GIF file (part of the picture codec layer, over giflib). The file is read
// whole when opened; each frame is turned into straight BGRA on demand. Used by one thread at
// a time.
class GifFrames {
 public:
  // Where and how one frame is drawn on the logical screen.
  struct Frame {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t DelayMs = 0;   // from the frame's graphic control block, 0 without one
    std::int32_t Disposal = 0;  // the GIF disposal method, 0 without one
  };

  // Throws PlatformError when the file cannot be opened, PictureError when it is no GIF
  // picture giflib can read.
  explicit GifFrames(const std::filesystem::path& path);
  ~GifFrames();
  GifFrames(const GifFrames&) = delete;
  GifFrames& operator=(const GifFrames&) = delete;

  // The logical screen, the frame count and the widest and highest frame, read without
  // decoding any pixel data.
  struct Layout {
    std::int32_t ScreenWidth = 0;
    std::int32_t ScreenHeight = 0;
    std::int32_t FrameCount = 0;
    std::int32_t LargestFrameWidth = 0;
    std::int32_t LargestFrameHeight = 0;
  };

  // Reads the file's layout; throws as the constructor.
  static Layout Probe(const std::filesystem::path& path);
  // The number of frames, read without decoding any pixel data; throws as the constructor.
  static std::int32_t CountFrames(const std::filesystem::path& path) { return Probe(path).FrameCount; }

  std::int32_t ScreenWidth() const;
  std::int32_t ScreenHeight() const;
  std::int32_t FrameCount() const;
  Frame Info(std::int32_t index) const;

  // Frame `index` as straight BGRA, Width x Height pixels without gaps between rows; the
  // transparent colour has alpha 0, every other pixel alpha 255.
  void Decode(std::int32_t index, std::vector<std::uint8_t>& bgra) const;

 private:
  GifFileType* gif_ = nullptr;
};

}  // namespace pelmorant
