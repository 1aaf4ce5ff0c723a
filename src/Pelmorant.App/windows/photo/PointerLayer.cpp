#include "Pelmorant.App/windows/photo/PointerLayer.h"

#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>

#include "Pelmorant.App/windows/photo/PhotoView.h"

namespace pelmorant {
namespace {

CanvasPointer::Device DeviceOf(const QPointerEvent& event) {
  switch (event.pointingDevice() ? event.pointingDevice()->type() : QInputDevice::DeviceType::Mouse) {
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::TouchPad:
      return CanvasPointer::Device::Touch;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
      return CanvasPointer::Device::Pen;
    default:
      return CanvasPointer::Device::Mouse;
  }
}

}  // namespace

PointerLayer::PointerLayer(QQuickItem* parent) : QQuickItem(parent) {
  setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
  setAcceptTouchEvents(true);
}

QObject* PointerLayer::View() const { return view_; }

void PointerLayer::SetView(QObject* view) {
  auto* canvas = qobject_cast<PhotoView*>(view);
  if (canvas == view_) return;
  view_ = canvas;
  Q_EMIT ViewChanged();
}

void PointerLayer::Send(CanvasPointer pointer) {
  if (view_) view_->Route(*this, pointer);
}

void PointerLayer::SendMouse(QMouseEvent* event, CanvasPointer::Kind kind) {
  CanvasPointer pointer;
  pointer.What = kind;
  pointer.From = DeviceOf(*event);
  pointer.Id = event->pointingDevice() ? static_cast<std::int32_t>(event->pointingDevice()->systemId()) : 0;
  pointer.ScenePosition = event->scenePosition();
  pointer.Buttons = event->buttons();
  pointer.Modifiers = event->modifiers();
  pointer.Timestamp = event->timestamp();
  Send(pointer);
  // A press is always taken, so that its moves and release come here as well.
  event->setAccepted(kind == CanvasPointer::Kind::Press || pointer.Handled);
}

void PointerLayer::mousePressEvent(QMouseEvent* event) { SendMouse(event, CanvasPointer::Kind::Press); }

void PointerLayer::mouseMoveEvent(QMouseEvent* event) { SendMouse(event, CanvasPointer::Kind::Move); }

void PointerLayer::mouseReleaseEvent(QMouseEvent* event) { SendMouse(event, CanvasPointer::Kind::Release); }

void PointerLayer::mouseDoubleClickEvent(QMouseEvent* event) {
  SendMouse(event, CanvasPointer::Kind::DoubleTap);
  event->accept();
}

void PointerLayer::mouseUngrabEvent() {
  CanvasPointer pointer;
  pointer.What = CanvasPointer::Kind::CaptureLost;
  Send(pointer);
}

void PointerLayer::wheelEvent(QWheelEvent* event) {
  CanvasPointer pointer;
  pointer.What = CanvasPointer::Kind::Wheel;
  pointer.From = DeviceOf(*event);
  pointer.ScenePosition = event->scenePosition();
  pointer.Buttons = event->buttons();
  pointer.Modifiers = event->modifiers();
  pointer.Timestamp = event->timestamp();
  pointer.WheelDelta = event->angleDelta();
  Send(pointer);
  event->setAccepted(pointer.Handled);
}

void PointerLayer::touchEvent(QTouchEvent* event) {
  for (const QEventPoint& point : event->points()) {
    CanvasPointer pointer;
    switch (point.state()) {
      case QEventPoint::Pressed:
        pointer.What = CanvasPointer::Kind::Press;
        break;
      case QEventPoint::Released:
        pointer.What = CanvasPointer::Kind::Release;
        break;
      case QEventPoint::Updated:
        pointer.What = CanvasPointer::Kind::Move;
        break;
      default:
        continue;
    }
    pointer.From = CanvasPointer::Device::Touch;
    pointer.Id = point.id();
    pointer.ScenePosition = point.scenePosition();
    // A finger down counts as the left button.
    pointer.Buttons = point.state() == QEventPoint::Released ? Qt::NoButton : Qt::LeftButton;
    pointer.Modifiers = event->modifiers();
    pointer.Timestamp = event->timestamp();
    Send(pointer);
    if (pointer.What == CanvasPointer::Kind::Press && event->points().size() == 1) {
      const std::uint64_t now = event->timestamp();
      const QStyleHints* hints = QGuiApplication::styleHints();
      const bool second = tapAt_ && view_ && now - *tapAt_ <= static_cast<std::uint64_t>(view_->DoubleClickTime()) &&
                          QLineF(tapPosition_, pointer.ScenePosition).length() <= hints->touchDoubleTapDistance();
      tapAt_ = second ? std::nullopt : std::optional<std::uint64_t>(now);
      tapPosition_ = pointer.ScenePosition;
      if (second) {
        pointer.What = CanvasPointer::Kind::DoubleTap;
        Send(pointer);
      }
    }
  }
  event->accept();
}

void PointerLayer::touchUngrabEvent() {
  CanvasPointer pointer;
  pointer.What = CanvasPointer::Kind::CaptureLost;
  pointer.From = CanvasPointer::Device::Touch;
  Send(pointer);
}

}  // namespace pelmorant
