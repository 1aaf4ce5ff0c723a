#pragma once

#include <QGuiApplication>
#include <memory>
#include <string>

#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"

namespace pelmorant::testing {

// A private X server and the test program's one Qt application on it, for the suites that need
// X11 itself; made in a suite's set-up and ended in its tear-down.
class X11GuiApplication {
 public:
  explicit X11GuiApplication(std::string programName, int width = 1280, int height = 720)
      : name_(std::move(programName)), server_(width, height) {
    argv_[0] = name_.data();
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }

 private:
  std::string name_;
  ScopedEnvironment environment_{{"QT_QPA_PLATFORM", "xcb"}};
  PrivateXServer server_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QGuiApplication> application_;
};

}  // namespace pelmorant::testing
