#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmorant {

// The displays and top-level windows of the X11 desktop named by DISPLAY that can be recorded.
struct CaptureCandidates {
  struct Display {
    // The RandR monitor's name atom; the root window's id when the server lists no monitors.
    std::uint64_t Handle = 0;
    // The monitor's name; the display's name (as in DISPLAY) for the whole root.
    std::string Device;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // The primary monitor (the whole root counts as primary).
    bool Primary = false;

    std::string ToString() const;
    friend bool operator==(const Display&, const Display&) = default;
  };

  struct Window {
    // The client window's id.
    std::uint64_t Handle = 0;
    std::string Title;
    // The full path of the program that owns the window, or none.
    std::optional<std::string> Program;
    // The client window's size.
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    std::string ToString() const;
    friend bool operator==(const Window&, const Window&) = default;
  };

  // The RandR monitors in the server's order, else the whole root. Throws PlatformError when
  // the display server cannot be reached.
  static std::vector<Display> Displays();

  // The windows a user would record, top first: titled, mapped or iconic, on the current
  // desktop, neither owned nor a desktop, dock, tool or other non-normal window. Throws
  // PlatformError when the display server cannot be reached.
  static std::vector<Window> Windows();

  // The executable of the process that owns `window` when it runs on this host, or none.
  static std::optional<std::string> ProgramOf(std::uint64_t window);
};

}  // namespace pelmorant
