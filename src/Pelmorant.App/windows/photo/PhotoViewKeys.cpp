// The photo canvas's keys, which its window filter sees before the focused item: the zoom keys,
// the editing keys, the tool letters, Delete and Escape, Shift during a drag, the space bar that
// pans, and the cursor that shows it. A key is taken only when the canvas uses it.
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <iterator>

#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "Pelmorant.App/windows/photo/PointerLayer.h"
#include "platform/hotkeys/KeyboardState.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// Whether the focused item takes typed text (text fields and areas, spin boxes).
bool PhotoKeyTyping(const QQuickItem* item) {
  return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

// The tool letters, in the order the canvas adds them.
constexpr char32_t kPhotoToolLetters[] = {U'T', U'P', U'H', U'A', U'R', U'E', U'B', U'N', U'C', U'X', U'V', U'I'};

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
  if (Within(focused, Element("Strip"))) return 3;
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

bool PhotoView::OpenPopup(const QQuickWindow& window, bool modalOnly) {
  // The window's overlay, which holds the popups, lies in its content item.
  const QQuickItem* content = window.contentItem();
  if (!content) return false;
  for (const QQuickItem* layer : content->childItems()) {
    if (!layer->inherits("QQuickOverlay")) continue;
    for (const QQuickItem* item : layer->childItems()) {
      const QObject* popup = item->parent();
      if (!item->isVisible() || !item->inherits("QQuickPopupItem") || !popup || popup->inherits("QQuickToolTip")) {
        continue;
      }
      if (!modalOnly || popup->property("modal").toBool()) return true;
    }
  }
  return false;
}

bool PhotoView::Typing() const { return window_ && PhotoKeyTyping(window_->activeFocusItem()); }

bool PhotoView::ModifierDown() {
  return QGuiApplication::queryKeyboardModifiers() &
         (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
}

bool PhotoView::LettersAreTheirs() const {
  if (Typing() || !window_) return true;
  for (const QQuickItem* item = window_->activeFocusItem(); item; item = item->parentItem()) {
    if (item->inherits("QQuickComboBox")) return true;
  }
  return OpenPopup(*window_, false);
}

bool PhotoView::KeysAreOurs() const { return photo_ && root_ && root_->isVisible() && window_ && !Typing(); }

bool PhotoView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
    return QObject::eventFilter(watched, event);
  }
  auto& key = *static_cast<QKeyEvent*>(event);
  // Shift is heard whatever has focus, and left to it.
  if (key.key() == Qt::Key_Shift) OnShiftKey(event->type() == QEvent::KeyPress);
  if (event->type() != QEvent::KeyPress || FocusInPopup(*window_) || OpenPopup(*window_, true)) return false;
  return OnZoomKey(key) || OnEditKey(key) || OnToolLetter(key);
}

// Ctrl+Z, Ctrl+Y, Ctrl+C, Ctrl+V and Ctrl+O, Delete and Escape; a text field keeps its own.
bool PhotoView::OnEditKey(QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier && event.key() == Qt::Key_Delete) return OnDeleteKey();
  if (modifiers == Qt::NoModifier && event.key() == Qt::Key_Escape) return OnEscapeKey();
  if (modifiers != Qt::ControlModifier || !photo_) return false;
  switch (event.key()) {
    case Qt::Key_Z:
      if (!KeysAreOurs()) return false;
      photo_->Undo();
      return true;
    case Qt::Key_Y:
      if (!KeysAreOurs()) return false;
      photo_->Redo();
      return true;
    case Qt::Key_C:
      if (!KeysAreOurs()) return false;
      photo_->Track(Awaited(photo_->CopyShortcutAsync()));
      return true;
    case Qt::Key_V:
      if (!KeysAreOurs()) return false;
      photo_->Track(Awaited(photo_->PasteAsync()));
      return true;
    case Qt::Key_O:
      if (!KeysAreOurs()) return false;
      OnOpenClick();
      return true;
    default:
      return false;
  }
}

// Delete on a strip entry asks to delete that picture; elsewhere it removes the selected layers.
bool PhotoView::OnDeleteKey() {
  if (!photo_ || !window_) return false;
  if (Within(window_->activeFocusItem(), Element("Strip"))) {
    QQuickItem* strip = Element("Strip");
    const int index = strip ? strip->property("currentIndex").toInt() : -1;
    if (index < 0) return false;
    OnDeleteClick(index);
    return true;
  }
  if (photo_->SelectedIds().empty() || !KeysAreOurs()) return false;
  photo_->RemoveSelectedPastedImage();
  return true;
}

// Escape takes back one thing: a drag first, then the view model's eyedropper, painted area, AI
// error, tool or selection. With nothing to take back it is left to the window.
bool PhotoView::OnEscapeKey() {
  if (!photo_) return false;
  if (!marquee_) {
    const bool aiError = photo_->AiError().has_value() && !photo_->IsAiBusy();
    if (!photo_->IsEyedropperOn() && !photo_->HasAreaMask() && !aiError && photo_->Tool() == PhotoTool::None &&
        photo_->SelectedIds().empty()) {
      return false;
    }
  }
  if (!KeysAreOurs()) return false;
  if (CancelToolDrag() || CancelSelectionDrag()) return true;
  photo_->Escape();
  return true;
}

// A letter chooses its tool (I the eyedropper) only without modifiers, away from text, combo
// boxes and menus, outside a drag and not when repeated.
bool PhotoView::OnToolLetter(QKeyEvent& event) {
  if (!photo_ || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const auto letter = static_cast<char32_t>(event.key());
  if (std::find(std::begin(kPhotoToolLetters), std::end(kPhotoToolLetters), letter) == std::end(kPhotoToolLetters))
    return false;
  const bool ours = PhotoViewModel::ToolKeyIsOurs(root_ && root_->isVisible(), photo_->HasPicture(), ModifierDown(),
                                                  LettersAreTheirs(), Dragging(), keyRepeat_ || event.isAutoRepeat());
  return ours && photo_->PressToolKey(letter);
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
