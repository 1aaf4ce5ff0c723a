// The photo canvas's keys: the zoom keys that its window filter takes before the focused item,
// the space bar that pans, and the cursor that shows it.
#include <QCursor>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "Pelmorant.App/windows/photo/PointerLayer.h"
#include "platform/hotkeys/KeyboardState.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

bool PhotoKeyIsBelow(const QQuickItem* item, const QQuickItem* ancestor) {
  for (; item; item = item->parentItem()) {
    if (item == ancestor) return true;
  }
  return false;
}

// Whether the focused item takes typed text.
bool PhotoKeyTyping(const QQuickItem* item) {
  return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

}  // namespace

bool PhotoView::FocusInPopup(const QQuickWindow& window) {
  for (const QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem()) {
    if (item->inherits("QQuickPopupItem")) return true;
  }
  return false;
}

bool PhotoView::SpaceDown() const {
  if (keyboard_) return keyboard_->Read().Space;
  return spaceSeen_;
}

int PhotoView::SpaceFocus() const {
  const QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
  if (!focused || focused == window_->contentItem()) return 0;
  if (focused == root_ || focused == viewer_ || qobject_cast<const PointerLayer*>(focused)) return 1;
  if (focused->inherits("QQuickAbstractButton")) return 2;
  if (PhotoKeyIsBelow(focused, Element("Strip"))) return 3;
  return 4;
}

bool PhotoView::SpaceIsOurs() const {
  return root_ && root_->isVisible() && photo_ && photo_->HasPicture() && SpaceFocus() != 4;
}

void PhotoView::ShowPanCursor(bool spaceHeld) {
  if (!root_) return;
  const Cursor kind = panning_ ? Cursor::SizeAll : spaceHeld && SpaceIsOurs() ? Cursor::Hand : Cursor::None;
  const bool cross = photo_ && photo_->IsEyedropperOn();
  if (kind == cursor_ && cross == cross_) return;
  cursor_ = kind;
  cross_ = cross;
  switch (kind) {
    case Cursor::Hand:
      root_->setCursor(Qt::OpenHandCursor);
      break;
    case Cursor::SizeAll:
      root_->setCursor(Qt::SizeAllCursor);
      break;
    case Cursor::None:
      if (cross) {
        root_->setCursor(Qt::CrossCursor);
      } else {
        root_->unsetCursor();
      }
      break;
  }
}

bool PhotoView::KeysAreOurs() const {
  return photo_ && root_ && root_->isVisible() && window_ && !PhotoKeyTyping(window_->activeFocusItem());
}

bool PhotoView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == window_ && !FocusInPopup(*window_)) {
    if (OnZoomKey(*static_cast<QKeyEvent*>(event))) return true;
  }
  return QObject::eventFilter(watched, event);
}

// Ctrl with plus, equals, minus, 0 or 1, on the main keys or the keypad; Ctrl+Shift with the
// key that carries = and +.
bool PhotoView::OnZoomKey(QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::ControlModifier && modifiers != (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  std::function<void(PhotoViewModel&)> action;
  switch (event.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      action = [](PhotoViewModel& photo) { photo.ZoomBy(1); };
      break;
    case Qt::Key_Minus:
      action = [](PhotoViewModel& photo) { photo.ZoomBy(-1); };
      break;
    case Qt::Key_0:
      action = [](PhotoViewModel& photo) { photo.ZoomToFit(); };
      break;
    case Qt::Key_1:
      action = [](PhotoViewModel& photo) { photo.ZoomToPercentValue(100); };
      break;
    default:
      return false;
  }
  if (modifiers != Qt::ControlModifier && event.key() != Qt::Key_Plus && event.key() != Qt::Key_Equal) return false;
  if (!KeysAreOurs()) return false;
  ZoomAround(action);
  return true;
}

}  // namespace pelmorant
