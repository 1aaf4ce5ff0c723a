#pragma once

#include <QPointer>
#include <QQuickItem>

#include "Pelmorant.App/windows/photo/CanvasPointer.h"

namespace pelmorant {

class PhotoView;

// An input surface of the photo canvas (the picture's CropLayer, the viewer under it, the
// overview): takes mouse, wheel and touch, touch accepted so that no mouse event is made from it,
// and hands each event to the canvas's router with its pointer id, device, buttons and modifiers.
// A press grabs its pointer (the capture); losing the grab is a capture loss.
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
  void mouseUngrabEvent() override;
  void wheelEvent(QWheelEvent* event) override;
  void touchEvent(QTouchEvent* event) override;
  void touchUngrabEvent() override;

 private:
  void Send(CanvasPointer pointer);
  void SendMouse(QMouseEvent* event, CanvasPointer::Kind kind);

  QPointer<PhotoView> view_;
};

}  // namespace pelmorant
