#pragma once

#include <QPointer>
#include <QQuickItem>
#include <cstdint>
#include <optional>

#include "Pelmorant.App/windows/photo/CanvasPointer.h"

namespace pelmorant {

class PhotoView;

// An input surface of the photo canvas (the picture's CropLayer, the viewer under it, the
// overview): takes mouse, wheel and touch, touch accepted so that no mouse event is made from it,
// and hands each event to the canvas's router with its pointer id, device, buttons and modifiers.
// A press grabs its pointer (the capture); losing the grab is a capture loss. A mouse double
// click, or a lone finger's second tap within the double-click time and distance, is a double tap.
class PointerLayer : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* view READ View WRITE SetView NOTIFY ViewChanged)

 public:
  explicit PointerLayer(QQuickItem* parent = nullptr);

  QObject* View() const;
  void SetView(QObject* view);

 Q_SIGNALS:
  void ViewChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void wheelEvent(QWheelEvent* event) override;
  void touchEvent(QTouchEvent* event) override;
  void touchUngrabEvent() override;

 private:
  void Send(CanvasPointer pointer);
  void SendMouse(QMouseEvent* event, CanvasPointer::Kind kind);

  QPointer<PhotoView> view_;
  // The last lone finger's tap, for a double tap: when (ms) and where (scene).
  std::optional<std::uint64_t> tapAt_;
  QPointF tapPosition_;
};

}  // namespace pelmorant
