#pragma once

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>

namespace pelmorant::testing {

// The process's one application: offscreen with the software renderer, a QApplication as menus
// need. Made on first use and kept for the process.
inline void EnsureOffscreenApplication() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  static int argc = 1;
  static char name[] = "pelmorant-offscreen-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  (void)application;
}

}  // namespace pelmorant::testing
