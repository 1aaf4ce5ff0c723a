#pragma once

#include <QGuiApplication>
#include <cstdlib>

namespace pelmorant::bench {

// The one GUI application of the benchmark run, on the offscreen platform (no display needed):
// QPainter draws text and Qt Quick items live only inside one.
inline QGuiApplication& OffscreenApplication() {
  static int argc = 1;
  static char name[] = "pelmorant_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: run among the exit handlers, its destructor tears down the Qt Quick Controls
  // theme after what that uses is gone, and the program ends with a crash.
  static QGuiApplication* const application = new QGuiApplication(argc, argv);
  return *application;
}

}  // namespace pelmorant::bench
