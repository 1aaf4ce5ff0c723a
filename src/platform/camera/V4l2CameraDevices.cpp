#include <linux/videodev2.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "platform/camera/CameraDevices.h"
#include "platform/camera/V4l2CameraReader.h"
#include "platform/camera/V4l2Device.h"

namespace pelmorant {
namespace {

// The number of a node named "video" + digits, or -1.
long VideoNodeNumber(const std::string& name) {
  constexpr std::string_view prefix = "video";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  long number = -1;
  const char* end = name.data() + name.size();
  const auto [last, error] = std::from_chars(name.data() + prefix.size(), end, number);
  return error == std::errc() && last == end ? number : -1;
}

// The device's name when it is a streaming video capture device; none otherwise (metadata
// nodes, output-only devices, nodes that cannot be opened).
std::optional<std::string> CaptureDeviceName(const std::filesystem::path& path) {
  const auto device = ProbeV4l2Device(path);
  if (!device || !(device->Caps & V4L2_CAP_VIDEO_CAPTURE) || !(device->Caps & V4L2_CAP_STREAMING)) return std::nullopt;
  return device->Card;
}

class V4l2CameraDevices final : public CameraDevices {
 public:
  explicit V4l2CameraDevices(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::vector<CameraDevice> List() override {
    std::vector<std::pair<long, std::filesystem::path>> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
      const long number = VideoNodeNumber(entry.path().filename().string());
      if (number >= 0) nodes.emplace_back(number, entry.path());
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<CameraDevice> devices;
    for (const auto& [number, path] : nodes) {
      if (auto name = CaptureDeviceName(path)) devices.push_back({path.string(), std::move(*name)});
    }
    return devices;
  }

  std::shared_ptr<CameraReader> Open(const CameraDevice& device) override {
    return std::make_shared<V4l2CameraReader>(device.Id);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::shared_ptr<CameraDevices> CreateV4l2CameraDevices(std::filesystem::path folder) {
  return std::make_shared<V4l2CameraDevices>(std::move(folder));
}

}  // namespace pelmorant
