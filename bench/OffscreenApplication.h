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
  static QGuiApplication application(argc, argv);
  return application;
}

}  // namespace pelmorant::bench
