#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pelmorant {

// The top-level X window that has the keyboard focus.
struct FrontWindow {
  std::uint32_t Id = 0;
  // The base of the X client's resource ids: every window and selection request of that client
  // carries it.
  std::uint32_t Client = 0;
  // The process, as the X server knows it, else as the window names it; none when neither says.
  std::optional<std::int32_t> Pid;
  // The two WM_CLASS strings: the instance and the class.
  std::string Instance, Class;
  std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// The window in front, read on a display connection of our own. One thread at a time.
class ActiveWindow {
 public:
  // Connects to DISPLAY; none when no display answers.
  static std::unique_ptr<ActiveWindow> Open();
  ~ActiveWindow();
  ActiveWindow(const ActiveWindow&) = delete;
  ActiveWindow& operator=(const ActiveWindow&) = delete;

  // The window manager's active window, else the focus lifted to its top level; none when no X
  // window has the focus (an app outside the X display is in front).
  std::optional<FrontWindow> Read();
  // Whether `window` is still the window in front.
  bool HoldsFocus(std::uint32_t window);
  // Asks the window manager to bring `window` to the front (as a pager would), else gives it the
  // focus and raises it ourselves; false when the server refused.
  bool Activate(std::uint32_t window);
  // The base of the X client that made the resource `id`.
  std::uint32_t ClientOf(std::uint32_t id) const;
  // The process of the X client that made the resource `id`, as the X server knows it.
  std::optional<std::int32_t> PidOfClient(std::uint32_t id);

  struct Connection;

 private:
  explicit ActiveWindow(std::unique_ptr<Connection> connection);
  std::optional<std::uint32_t> FrontId();

  const std::unique_ptr<Connection> connection_;
};

}  // namespace pelmorant
