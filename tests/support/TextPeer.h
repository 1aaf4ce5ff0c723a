#pragma once

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/front/ActiveWindow.h"
#include "platform/process/ChildProcess.h"
#include "support/OutputLines.h"

namespace pelmorant::testing {

// The test program "textpeer" (see tests/programs/TextPeer.cpp) on the display named by DISPLAY,
// started with `arguments` and `environment` and, unless told otherwise, brought to the front.
class TextPeer {
 public:
  explicit TextPeer(const std::vector<std::string>& arguments, bool front = true,
                    std::vector<std::pair<std::string, std::string>> environment = {})
      : process_(ChildProcess::Start(
            {.Program = PELMORANT_TEXT_PEER, .Arguments = arguments, .Environment = std::move(environment)},
            lines_.Handler())) {
    lines_.WaitUntil([](const auto& lines) {
      for (const auto& line : lines) {
        if (line.starts_with("ready ")) return true;
      }
      return false;
    });
    for (const auto& line : lines_.Lines()) {
      if (line.starts_with("ready ")) window_ = static_cast<std::uint32_t>(std::stoul(line.substr(6)));
    }
    if (front) Front();
  }
  ~TextPeer() { process_->Kill(); }

  std::uint32_t Window() const { return window_; }
  pid_t Pid() const { return process_->Id(); }
  ChildProcess& Process() { return *process_; }

  // Gives the peer the focus and waits until the server says it has it.
  bool Front() {
    const auto windows = ActiveWindow::Open();
    // The focus moves when the window manager (or the server) has handled the request: poll it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      windows->Activate(window_);
      if (windows->HoldsFocus(window_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Waits until the field printed `text` as its latest text; whether it did.
  bool Shows(const std::string& text) {
    return lines_.WaitUntil([&](const auto& lines) {
      for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->starts_with("text: ")) return line->substr(6) == text;
      }
      return text.empty();
    });
  }
  // Waits for a line exactly `line`.
  bool Printed(const std::string& line) {
    return lines_.WaitUntil([&](const auto& lines) { return std::find(lines.begin(), lines.end(), line) != lines.end(); });
  }
  std::vector<std::string> Lines() const { return lines_.Lines(); }

 private:
  OutputLines lines_;
  std::shared_ptr<ChildProcess> process_;
  std::uint32_t window_ = 0;
};

}  // namespace pelmorant::testing
