#include "Pelmorant.App/controls/PhotoBitmapItem.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace pelmorant {

PhotoBitmapItem::PhotoBitmapItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void PhotoBitmapItem::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
  Q_EMIT PictureChanged();
}

QSGNode* PhotoBitmapItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  if (picture_.isNull() || width() <= 0 || height() <= 0) {
    delete node;
    shownKey_ = 0;
    return nullptr;
  }
  // A new picture gets a new node, whose end frees the old texture with it.
  if (node && shownKey_ != picture_.cacheKey()) {
    delete node;
    node = nullptr;
  }
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setTexture(window()->createTextureFromImage(picture_));
    shownKey_ = picture_.cacheKey();
  }
  node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
  node->setRect(boundingRect());
  return node;
}

}  // namespace pelmorant
