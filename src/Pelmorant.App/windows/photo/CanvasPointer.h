#pragma once

#include <QPoint>
#include <QPointF>
#include <cstdint>

namespace pelmorant {

// One pointer event on the photo canvas as its handlers read it: what happened, from which
// device and pointer, where in the window, with which buttons and modifier keys, when (the
// event's timestamp in milliseconds) and, for the wheel, how far. Handlers set `Handled`.
struct CanvasPointer {
  enum class Kind { Press, Move, Release, CaptureLost, Wheel, DoubleTap };
  enum class Device { Mouse, Touch, Pen };

  Kind What = Kind::Move;
  Device From = Device::Mouse;
  std::int32_t Id = 0;
  QPointF ScenePosition;
  Qt::MouseButtons Buttons;
  Qt::KeyboardModifiers Modifiers;
  std::uint64_t Timestamp = 0;
  // The wheel's turn in eighths of a degree: 120 a notch.
  QPoint WheelDelta;
  bool Handled = false;

  bool IsMouse() const { return From == Device::Mouse; }
  bool IsTouch() const { return From == Device::Touch; }
};

}  // namespace pelmorant
