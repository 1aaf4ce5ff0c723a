#include "Pelmorant.App/controls/CameraPicture.h"

#include <QPainter>
#include <algorithm>

#include "model/frames/PreviewImage.h"

namespace pelmorant {
namespace {

const QSize kPictureSize(PreviewImage::kWidth, PreviewImage::kHeight);

}  // namespace

CameraPicture::CameraPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent), picture_(kPictureSize, QImage::Format_ARGB32_Premultiplied) {
  picture_.fill(Qt::black);
  setOpaquePainting(true);
  setTextureSize(kPictureSize);
}

void CameraPicture::SetPicture(std::span<const std::uint8_t> bgra) {
  if (bgra.size() != PreviewImage::kBytes) return;
  // Alpha is 255 throughout, so the bytes are already premultiplied; rows have no gaps.
  std::copy(bgra.begin(), bgra.end(), picture_.bits());
  update();
}

void CameraPicture::paint(QPainter* painter) {
  // The painter's coordinates are the item's, mapped onto the 960x540 texture: the picture
  // fills it pixel for pixel.
  painter->drawImage(QRectF(0, 0, width(), height()), picture_);
}

void CameraPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  if (textureSize() != kPictureSize) setTextureSize(kPictureSize);
}

}  // namespace pelmorant
