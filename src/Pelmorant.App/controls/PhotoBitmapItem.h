#pragma once

#include <QImage>
#include <QQuickItem>

namespace pelmorant {

// Shows a photo bitmap (PhotoBitmap::Image) stretched over the item through the scene graph's
// image node. Items of one window given the same image share its bytes and one texture made from
// them when the image changes, with no copy in between.
class PhotoBitmapItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit PhotoBitmapItem(QQuickItem* parent = nullptr);

  // A null image shows nothing.
  void SetPicture(QImage picture);
  const QImage& Picture() const { return picture_; }
  // How many textures of photo bitmaps exist now, in every window.
  static int TextureCount();

 Q_SIGNALS:
  void PictureChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  QImage picture_;
};

}  // namespace pelmorant
