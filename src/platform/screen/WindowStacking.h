#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/ScreenArea.h"

namespace pelmorant {

class XcbConnection;

// A shown top-level window stacked above a followed one, as a reader of windows sees it.
struct StackedWindow {
  ScreenArea Frame;
  // Its client's _NET_WM_NAME (else WM_NAME) and WM_CLASS class, each at most 256 bytes.
  std::string Title;
  std::string ClassName;
};

// Where a followed window is and what is stacked above it.
struct FollowedWindowState {
  // The frame of its top-level window (with the window manager's decoration); none when gone.
  std::optional<ScreenArea> Frame;
  // Iconic, _NET_WM_STATE_HIDDEN or not viewable.
  bool Minimised = false;
  // The top-level windows above it that can cover it, lowest first: viewable, not minimised, on
  // the current desktop (or all), with input somewhere, and not a utility window of this process.
  std::vector<StackedWindow> Above;
};

// Reads the state of one client window of the X display named by DISPLAY on a connection of its
// own. Used by one thread at a time.
class FollowedWindowReader {
 public:
  // The utility windows of process `ownProcess` never count as covering. Throws PlatformError
  // when the server cannot be reached.
  FollowedWindowReader(std::uint64_t window, pid_t ownProcess);
  ~FollowedWindowReader();
  FollowedWindowReader(const FollowedWindowReader&) = delete;
  FollowedWindowReader& operator=(const FollowedWindowReader&) = delete;

  // Looks at no more than 4,096 windows above it. Throws PlatformError when the connection broke.
  FollowedWindowState Read();

  static constexpr std::size_t kMostWindowsAbove = 4'096;

  struct Atoms;

 private:
  std::unique_ptr<XcbConnection> x_;
  std::unique_ptr<Atoms> atoms_;
  const std::uint32_t window_;
  const pid_t ownProcess_;
  bool hasShape_ = false;
};

}  // namespace pelmorant
