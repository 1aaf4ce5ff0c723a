#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <string>

#include "Pelmorant.App/bindings/RegisterBindings.h"

namespace pelmorant {

// The one application object of a test program: offscreen (with the options a test process was
// given, such as its screens), with the software renderer, so that windows render without a
// display or a GPU. Kept for the life of the program.
inline void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  static int argc = 1;
  static char name[] = "pelmorant-tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
}

// A QML scene made from markup text with the bridge's module importable.
class QmlScene {
 public:
  // `log` receives the bridge's log lines (on any thread).
  QmlScene(const char* markup, const QVariantMap& properties,
           std::function<void(const std::string&)> log = [](const std::string&) {}) {
    RegisterBindings(engine_, std::move(log));
    QQmlComponent component(&engine_);
    component.setData(markup, QUrl(QStringLiteral("qrc:/tests/Scene.qml")));
    root_.reset(component.createWithInitialProperties(properties));
    if (!root_) ADD_FAILURE() << component.errorString().toStdString();
  }

  QObject* Root() const { return root_.get(); }
  QObject* Find(const char* name) const { return root_ ? root_->findChild<QObject*>(QString::fromUtf8(name)) : nullptr; }
  QVariant Read(const char* name, const char* property) const { return Find(name)->property(property); }

 private:
  // Before the engine: it needs the application object.
  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  QQmlEngine engine_;
  std::unique_ptr<QObject> root_;
};

}  // namespace pelmorant
