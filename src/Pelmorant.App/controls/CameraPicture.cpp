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
  // In the texture's own pixels the picture fills it 1:1: a plain copy, never a scaled draw.
  painter->resetTransform();
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->drawImage(QPoint(0, 0), picture_);
}

void CameraPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  if (textureSize() != kPictureSize) setTextureSize(kPictureSize);
}

}  // namespace pelmorant
