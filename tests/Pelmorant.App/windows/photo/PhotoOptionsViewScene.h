/*
 * Shows the options panel in an offscreen window and wires it to a photo view model, so that a
 * test can act on either side and look at the other. The constructor makes the QML window, the
 * panel's view and the view model in that order, but leaves view and model unconnected until
 * Attach. Tests reach elements by object name through Read, Write and Call, send keys to the
 * window through Key, and use Settle to let asynchronous work end before they check. Error texts,
 * unexpected failures and drags are collected in vectors that outlive the window.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/windows/photo/PhotoOptionsView.h"
#include "engine/photo/PhotoMarkPainter.h"
#include "model/core/ThreadPool.h"
#include "support/ManualTimeProvider.h"
#include "support/MemoryClipboard.h"
#include "support/QmlScene.h"
#include "support/RunEventsUntil.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "viewmodels/photo/PhotoViewModel.h"
#include "viewmodels/photo/PhotoViewModelTestKit.h"

// Made by the build from the windows' module (qt_add_qml_module).
void qml_register_types_Pelmorant_Windows();

namespace pelmorant::testing {

// The options panel shown offscreen with the real photo view model on the test's thread as UI
// thread, the real mark painter and the real codec behind an imaging service that counts
// encodes; the view model is attached by Attach. Drags are recorded, not started.
class PhotoOptionsViewScene : public ::testing::Test {
 protected:
  PhotoOptionsViewScene() {
    RegisterBindings(engine_, [](const std::string&) {});
    RegisterControls(engine_);
    // The static runs the registration once per process, although each test builds a new scene;
    // the comma gives the void call a value to initialise with.
    static const bool registered = (qml_register_types_Pelmorant_Windows(), true);
    (void)registered;
    // The view starts without a parent and is held by a raw pointer; the window becomes its parent
    // further down.
    view_ =
        new PhotoOptionsView(nullptr, [this](const char* what, std::exception_ptr) { unexpected_.push_back(what); });
    view_->SetDragStarter([this](QQuickItem&, QMimeData* data) {
      // The vector takes ownership of the mime data, so a test can still read it after the handler
      // has returned.
      drags_.emplace_back(data);
      return Qt::CopyAction;
    });
    QQmlComponent component(&engine_);
    component.setData(R"(
import QtQuick
import Pelmorant.Windows
Window {
    required property QtObject options
    width: 380
    height: 1400
    PhotoOptionsView { objectName: "Panel"; anchors.fill: parent; view: options }
}
)",
                      QUrl(QStringLiteral("qrc:/tests/PhotoPanel.qml")));
    // A required property has to be given at creation; without it the component makes no window
    // and the branch below reports why.
    window_.reset(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("options"), QVariant::fromValue<QObject*>(view_)}})));
    if (!window_) {
      ADD_FAILURE() << component.errorString().toStdString();
      return;
    }
    // From here the window owns the view, so resetting window_ also deletes the view and view_
    // must not be used afterwards.
    view_->setParent(window_.get());
    view_->SetView(*Item("Panel"));
    window_->show();
    window_->requestActivate();
    // Items get active focus only in an active window, which the focus and key checks depend on.
    EXPECT_TRUE(RunEventsUntil([this] { return window_->isActive(); }));
    photo_ = PhotoViewModel::Create(
        imaging_, [this] { return (folder_ / "Snapshots").string(); }, clock_, ui_, pool_);
    photo_->SetMarkRenderer(std::make_shared<PhotoMarkPainter>());
    photo_->SetDragFolder(folder_ / "Drag");
    photo_->SetShowError([this](const std::string& text) { errors_.push_back(text); });
  }
  ~PhotoOptionsViewScene() override {
    // Pending work is served first, while window and view model both exist; the window then goes
    // before the view model its panel shows.
    Settle();
    window_.reset();
    photo_.reset();
  }

  void Attach() { view_->Attach(photo_); }
  // Attaches and opens a w x h picture, its estimate done.
  void AttachWithPicture(int width = 40, int height = 30) {
    Attach();
    const std::filesystem::path file = folder_ / "p.png";
    // Every byte is 255, which in BGRA is an opaque white picture.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4, 255);
    WritePng(file, width, height, bgra);
    photo_->OpenFileAsync(file);
    Settle();
  }
  // Serves the UI thread until no tracked work is left.
  void Settle() {
    // The view model is null when the window could not be made, and the destructor still calls
    // this.
    if (!photo_) return;
    bool done = false;
    // The coroutine gets the view model as a parameter, which is copied into its frame; a capture
    // would die with the temporary lambda at the first suspension. The flag can stay a reference
    // because this method waits for it.
    StartDetached(
        [](std::shared_ptr<PhotoViewModel> photo, bool& done) -> Task<> {
          co_await photo->PendingWork();
          done = true;
        }(photo_, done),
        [](std::exception_ptr) {});
    EXPECT_TRUE(RunEventsUntil([&] { return done; }));
    // Delivers what the finished work has left in the event queue, so that the panel is up to date
    // for the next check.
    QCoreApplication::processEvents();
  }

  QQuickItem* Item(const char* name) const {
    // Searches the visual tree depth first and returns the first match, so an object name has to
    // be unique in the window. The function is held in a std::function so that it can call itself.
    const std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
      if (item->objectName() == QLatin1String(name)) return item;
      for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = find(child)) return found;
      }
      return nullptr;
    };
    return window_ ? find(window_->contentItem()) : nullptr;
  }
  QVariant Read(const char* name, const char* property) const {
    const QQuickItem* item = Item(name);
    if (!item) ADD_FAILURE() << "no element " << name;
    return item ? item->property(property) : QVariant();
  }
  void Write(const char* name, const char* property, const QVariant& value) const {
    QQuickItem* item = Item(name);
    ASSERT_NE(item, nullptr) << name;
    item->setProperty(property, value);
  }
  // Calls a method of the named element, as its user would by acting on it.
  void Call(const char* name, const char* method) const {
    QQuickItem* item = Item(name);
    ASSERT_NE(item, nullptr) << name;
    // The call passes no arguments. Signals can be invoked this way too, which is how tests emit
    // "clicked" without a pointer.
    ASSERT_TRUE(QMetaObject::invokeMethod(item, method)) << name << "." << method;
  }
  // The panel as shown now, saved as NAME.png into $PELMORANT_TEST_PICTURES when that is set.
  void Picture(const char* name) const {
    if (const char* folder = std::getenv("PELMORANT_TEST_PICTURES")) {
      window_->grabWindow().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + ".png");
    }
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) const {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window_.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window_.get(), &release);
  }

  // Stands first because members are initialised in the order of declaration: the application
  // object has to exist before the dispatcher and the QML engine below.
  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  TempFolder folder_;
  std::shared_ptr<QtDispatcher> ui_ = std::make_shared<QtDispatcher>();
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(2, "photo panel test");
  MemoryClipboard clipboard_;
  // Built from the pool, the dispatcher and the clipboard, so it has to stay below all three.
  std::shared_ptr<CountingImaging> imaging_ = std::make_shared<CountingImaging>(*pool_, *ui_, clipboard_);
  std::shared_ptr<ManualTimeProvider> clock_ = std::make_shared<ManualTimeProvider>();
  // Declared before window_ so that the engine outlives the window made from it.
  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
  PhotoOptionsView* view_ = nullptr;
  std::shared_ptr<PhotoViewModel> photo_;
  std::vector<std::string> unexpected_;
  std::vector<std::string> errors_;
  std::vector<std::unique_ptr<QMimeData>> drags_;
};

}  // namespace pelmorant::testing
