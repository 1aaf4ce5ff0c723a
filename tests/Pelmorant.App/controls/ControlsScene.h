#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "model/core/Task.h"
#include "support/QmlScene.h"
#include "support/RunEventsUntil.h"

namespace pelmorant::testing {

// An owner window of the given background, made by markup with the controls importable, shown
// offscreen and active; `setAccent(colour)` changes the skin's accent.
class ControlsScene {
 public:
  explicit ControlsScene(const char* background) {
    RegisterControls(engine_);
    QQmlComponent component(&engine_);
    component.setData(QByteArray(R"(
import QtQuick
import Pelmorant.Controls
Window {
    width: 640
    height: 480
    color: ")") + background +
                          R"("
    function setAccent(colour) { Skin.skinAccent = colour }
}
)",
                      QUrl(QStringLiteral("qrc:/tests/Owner.qml")));
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!window_) {
      ADD_FAILURE() << component.errorString().toStdString();
      return;
    }
    window_->show();
    window_->requestActivate();
    if (!RunEventsUntil([this] { return window_->isActive(); })) ADD_FAILURE() << "the window did not become active";
  }

  QQuickWindow& Window() const { return *window_; }
  const std::shared_ptr<QtDispatcher>& Ui() const { return ui_; }

  // Starts `task`; RunUntilDone runs the event loop until the task has stored its result.
  template <typename T>
  void Start(Task<T> task, std::optional<T>& result) {
    done_ = false;
    StartDetached(Store(std::move(task), result, done_), [this](std::exception_ptr) {
      ADD_FAILURE() << "the task failed";
      done_ = true;
    });
  }
  void RunUntilDone() {
    if (!RunEventsUntil([this] { return done_; })) ADD_FAILURE() << "the task did not end";
  }

  // Lets the window handle what is queued (a dialog opening, a binding updating).
  void Settle() const { QCoreApplication::processEvents(); }

  // What the window shows now; also saved as NAME.png into $PELMORANT_TEST_PICTURES when that is set.
  QImage Picture(const char* name) const {
    QImage picture = window_->grabWindow();
    if (const char* folder = std::getenv("PELMORANT_TEST_PICTURES")) {
      picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + ".png");
    }
    return picture;
  }

  void Key(int key) const {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &release);
  }

  void Click(QQuickItem& item) const {
    const QPointF at = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, at, item.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, item.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &release);
  }

 private:
  template <typename T>
  static Task<> Store(Task<T> task, std::optional<T>& result, bool& done) {
    result.emplace(co_await std::move(task));
    done = true;
  }

  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  std::shared_ptr<QtDispatcher> ui_ = std::make_shared<QtDispatcher>();
  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
  bool done_ = true;
};

}  // namespace pelmorant::testing
