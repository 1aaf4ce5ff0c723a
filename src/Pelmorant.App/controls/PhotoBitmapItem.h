#pragma once

#include <QImage>
#include <QQuickItem>

namespace pelmorant {

// Shows a photo bitmap (PhotoBitmap::Image) stretched over the item through the scene graph's
// image node. Items given the same image share its bytes: each makes its texture from them when
// the image changes, with no copy in between.
class PhotoBitmapItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit PhotoBitmapItem(QQuickItem* parent = nullptr);

  // A null image shows nothing.
  void SetPicture(QImage picture);
  const QImage& Picture() const { return picture_; }

 Q_SIGNALS:
  void PictureChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  QImage picture_;
  // The image the node's texture was made from.
  qint64 shownKey_ = 0;
};

}  // namespace pelmorant
