#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmorant {

// An open V4L2 device node (non-blocking), closed with the object.
class V4l2Device {
 public:
  // Opens the node for reading and writing; throws PlatformError on failure.
  explicit V4l2Device(const std::filesystem::path& path);
  ~V4l2Device();
  V4l2Device(const V4l2Device&) = delete;
  V4l2Device& operator=(const V4l2Device&) = delete;

  int Fd() const { return fd_; }

  // One ioctl, repeated while interrupted by a signal: 0, or the errno it failed with.
  int TryIoctl(unsigned long request, void* argument) const;
  // As TryIoctl, throwing PlatformError naming `call` on failure.
  void Ioctl(const char* call, unsigned long request, void* argument) const;

 private:
  int fd_;
};

// What a V4L2 node tells of itself: the card name and the capabilities of this node (its
// device capabilities where the driver reports them, else those of the whole device).
struct V4l2Capabilities {
  std::string Card;
  std::uint32_t Caps = 0;
};

// Opens the node and asks it for its capabilities: none when it cannot be opened or does not answer.
std::optional<V4l2Capabilities> ProbeV4l2Device(const std::filesystem::path& path);

}  // namespace pelmorant
