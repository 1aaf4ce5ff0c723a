#pragma once

#include <cerrno>

namespace pelmorant {

// How the camera layer reports a camera that another application holds. Linux cameras
// cannot be read shared: such a camera is taken once the other application lets it go.
class CameraSharing {
 public:
  static constexpr int kInUseCode = EBUSY;

  static constexpr bool IsInUseByAnotherApp(int code) { return code == kInUseCode; }
};

}  // namespace pelmorant
