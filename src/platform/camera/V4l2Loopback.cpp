#include "platform/camera/V4l2Loopback.h"

#include <linux/videodev2.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/core/PlatformError.h"

namespace pelmorant {

std::optional<std::filesystem::path> V4l2LoopbackOutput::Find(std::string_view label,
                                                              const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().rfind("video", 0) != 0) continue;
    const auto device = ProbeV4l2Device(entry.path());
    if (device && device->Card == label && (device->Caps & V4L2_CAP_VIDEO_OUTPUT)) return entry.path();
  }
  return std::nullopt;
}

V4l2LoopbackOutput::V4l2LoopbackOutput(const std::filesystem::path& path, int width, int height, int framesPerSecond)
    : device_(path), frameBytes_(std::size_t(width) * height * 2) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  format.fmt.pix.width = static_cast<std::uint32_t>(width);
  format.fmt.pix.height = static_cast<std::uint32_t>(height);
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
  format.fmt.pix.field = V4L2_FIELD_NONE;
  format.fmt.pix.bytesperline = static_cast<std::uint32_t>(width * 2);
  format.fmt.pix.sizeimage = static_cast<std::uint32_t>(frameBytes_);
  format.fmt.pix.colorspace = V4L2_COLORSPACE_SMPTE170M;
  device_.Ioctl("VIDIOC_S_FMT", VIDIOC_S_FMT, &format);
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  parameters.parm.output.timeperframe = {1, static_cast<std::uint32_t>(framesPerSecond)};
  // Some versions of the driver keep their own rate; the frames still arrive at ours.
  device_.TryIoctl(VIDIOC_S_PARM, &parameters);
}

bool V4l2LoopbackOutput::Write(std::span<const std::uint8_t> yuyv) {
  if (yuyv.size() < frameBytes_) throw std::invalid_argument("yuyv");
  for (;;) {
    const ssize_t written = write(device_.Fd(), yuyv.data(), frameBytes_);
    if (written >= 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return false;
    PlatformError::ThrowLast("write(v4l2loopback)");
  }
}

}  // namespace pelmorant
