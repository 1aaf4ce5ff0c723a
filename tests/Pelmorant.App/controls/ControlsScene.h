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

// Every item below `root` in the scene, depth first.
inline QList<QQuickItem*> Descendants(QQuickItem* root) {
  QList<QQuickItem*> all;
  for (QQuickItem* child : root->childItems()) {
    all.append(child);
    all.append(Descendants(child));
  }
  return all;
}

// An owner window of the given background and height holding the markup `content`, made with the
// controls importable, shown offscreen and active; `setAccent(colour)` changes the skin's accent.
class ControlsScene {
 public:
  explicit ControlsScene(const char* background, const char* content = "", int height = 480) {
    RegisterControls(engine_);
    QQmlComponent component(&engine_);
    const QByteArray markup = QByteArray(R"(
import QtQuick
import QtQuick.Controls.Basic
import Pelmorant.Controls
Window {
    width: 640
    height: )") + QByteArray::number(height) +
                              R"(
    color: ")" + background + R"("
    function setAccent(colour) { Skin.skinAccent = colour }
)" + content + R"(
}
)";
    component.setData(markup, QUrl(QStringLiteral("qrc:/tests/Owner.qml")));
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
  QQmlEngine& Engine() { return engine_; }
  // The element of the content named `name`, or null; delegates and popups included (they are
  // items of the scene, not child objects).
  QQuickItem* Find(const QString& name) const {
    if (!window_) return nullptr;
    for (QQuickItem* item : Descendants(window_->contentItem())) {
      if (item->objectName() == name) return item;
    }
    return nullptr;
  }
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
