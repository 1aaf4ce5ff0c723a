#include "platform/camera/V4l2Device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/PlatformError.h"

namespace pelmorant {

V4l2Device::V4l2Device(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
  if (fd_ < 0) PlatformError::ThrowLast("open " + path.string());
}

V4l2Device::~V4l2Device() { ::close(fd_); }

int V4l2Device::TryIoctl(unsigned long request, void* argument) const {
  while (::ioctl(fd_, request, argument) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

void V4l2Device::Ioctl(const char* call, unsigned long request, void* argument) const {
  if (const int error = TryIoctl(request, argument)) throw PlatformError(call, error);
}

std::optional<V4l2Capabilities> ProbeV4l2Device(const std::filesystem::path& path) {
  try {
    const V4l2Device device(path);
    v4l2_capability capability{};
    if (device.TryIoctl(VIDIOC_QUERYCAP, &capability) != 0) return std::nullopt;
    const char* card = reinterpret_cast<const char*>(capability.card);
    return V4l2Capabilities{std::string(card, strnlen(card, sizeof capability.card)),
                            (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                             : capability.capabilities};
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

}  // namespace pelmorant
