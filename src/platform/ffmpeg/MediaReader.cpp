#include "platform/ffmpeg/MediaReader.h"

#include <new>
#include <stdexcept>

namespace pelmorant {

MediaReader::MediaReader(const std::filesystem::path& path, int width, int height)
    : stream_(path, AVMEDIA_TYPE_VIDEO), picture_(av_frame_alloc()), scaler_(width, height) {
  if (!picture_) throw std::bad_alloc();
}

std::size_t MediaReader::FrameBytes() const {
  return std::size_t(scaler_.Width()) * std::size_t(scaler_.Height()) * 3 / 2;
}

bool MediaReader::ReadNv12(std::span<std::uint8_t> destination) {
  if (destination.size() < FrameBytes()) throw std::invalid_argument("destination");
  if (!stream_.Receive(*picture_)) return false;
  const AVFrame& picture = *picture_;
  const std::uint8_t* const planes[] = {picture.data[0], picture.data[1], picture.data[2], picture.data[3]};
  std::uint8_t* luma = destination.data();
  scaler_.Scale(planes, picture.linesize, static_cast<AVPixelFormat>(picture.format), picture.width, picture.height,
                picture.color_range == AVCOL_RANGE_JPEG, luma,
                luma + std::size_t(scaler_.Width()) * std::size_t(scaler_.Height()));
  av_frame_unref(picture_.get());
  return true;
}

}  // namespace pelmorant
