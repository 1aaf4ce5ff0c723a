/*
 * Makes a JPEG thumbnail from one video frame: the reader seeks, draws the frame scaled into a
 * BGRA buffer, and the encoder compresses that buffer. The async form runs the same steps on the
 * pool.
 */
#include <functional>
#include <stdexcept>

#include "engine/edit/EditEngine.h"
#include "model/core/RunOffThread.h"
#include "platform/ffmpeg/JpegEncoding.h"
#include "platform/ffmpeg/VideoFrameReader.h"

namespace pelmorant {

std::vector<std::uint8_t> EditEngine::Thumbnail(const std::filesystem::path& path, TimeSpan at, std::int32_t width,
                                                std::int32_t height) {
  if (width < 1) throw std::invalid_argument("width");
  if (height < 1) throw std::invalid_argument("height");
  VideoFrameReader reader(path);
  // A time before the start is raised to zero.
  if (!reader.MoveTo(std::max(TimeSpan::zero(), at).count())) {
    throw std::runtime_error("The video " + path.string() + " has no picture.");
  }
  // Four bytes per pixel, rows without padding: 320 x 180 has rows of 1280 bytes and takes 230,400
  // in all. Widening first keeps the product from overflowing 32 bits.
  std::vector<std::uint8_t> bgra(std::size_t(width) * std::size_t(height) * 4);
  reader.DrawBgra(bgra.data(), width * 4, width, height);
  return EncodeJpeg(bgra.data(), width * 4, width, height);
}

Task<std::vector<std::uint8_t>> EditEngine::ThumbnailAsync(std::filesystem::path path, TimeSpan at, std::int32_t width,
                                                           std::int32_t height, IExecutor& pool) {
  std::function<std::vector<std::uint8_t>()> work = [path = std::move(path), at, width, height] {
    return Thumbnail(path, at, width, height);
  };
  Task<std::vector<std::uint8_t>> making = RunOffThread<std::vector<std::uint8_t>>(pool, pool, std::move(work));
  co_return co_await std::move(making);
}

}  // namespace pelmorant
