#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>
#include <cstdint>
#include <span>

namespace pelmorant {

// One 960x540 camera picture of the main window: its texture keeps the picture's size and is
// painted 1:1 from the picture; the scene graph scales it to the item's size.
class CameraPicture : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit CameraPicture(QQuickItem* parent = nullptr);

  // Copies a 960x540 BGRA picture (PreviewImage's layout) in and repaints; nothing happens for
  // a range of another size.
  void SetPicture(std::span<const std::uint8_t> bgra);
  const QImage& Picture() const { return picture_; }

  void paint(QPainter* painter) override;

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  QImage picture_;
};

}  // namespace pelmorant
