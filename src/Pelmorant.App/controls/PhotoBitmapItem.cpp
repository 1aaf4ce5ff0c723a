#include "Pelmorant.App/controls/PhotoBitmapItem.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace pelmorant {
namespace {

// The textures made from photo bitmaps, by window and image, while any node shows them: the
// picture and its overview upload one bitmap once. Used on the render threads; a texture goes
// with the last node that shows it, on its window's render thread.
struct PhotoBitmapTextures {
  std::mutex Lock;
  std::map<std::pair<const QQuickWindow*, qint64>, std::weak_ptr<QSGTexture>> Made;
  int Alive = 0;
};

PhotoBitmapTextures& PhotoTextures() {
  static PhotoBitmapTextures textures;
  return textures;
}

std::shared_ptr<QSGTexture> PhotoTextureFor(QQuickWindow& window, const QImage& picture) {
  PhotoBitmapTextures& textures = PhotoTextures();
  std::lock_guard lock(textures.Lock);
  std::erase_if(textures.Made, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<QSGTexture>& entry = textures.Made[{&window, picture.cacheKey()}];
  if (std::shared_ptr<QSGTexture> shared = entry.lock()) return shared;
  std::shared_ptr<QSGTexture> made(window.createTextureFromImage(picture), [](QSGTexture* texture) {
    PhotoBitmapTextures& all = PhotoTextures();
    {
      std::lock_guard lock(all.Lock);
      --all.Alive;
    }
    delete texture;
  });
  ++textures.Alive;
  entry = made;
  return made;
}

// One item's node: the image node over the shared texture, which it keeps while it lives.
class PhotoBitmapNode final : public QSGNode {
 public:
  PhotoBitmapNode(QQuickWindow& window, std::shared_ptr<QSGTexture> texture, qint64 key)
      : texture_(std::move(texture)), key_(key), image_(window.createImageNode()) {
    image_->setOwnsTexture(false);
    image_->setTexture(texture_.get());
    appendChildNode(image_);
  }
  // The image node goes first (as a child): it must not outlive the texture.
  ~PhotoBitmapNode() override { delete image_; }

  qint64 Key() const { return key_; }
  QSGImageNode& Image() const { return *image_; }

 private:
  std::shared_ptr<QSGTexture> texture_;
  qint64 key_;
  QSGImageNode* image_;
};

}  // namespace

PhotoBitmapItem::PhotoBitmapItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void PhotoBitmapItem::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
  Q_EMIT PictureChanged();
}

int PhotoBitmapItem::TextureCount() {
  PhotoBitmapTextures& textures = PhotoTextures();
  std::lock_guard lock(textures.Lock);
  return textures.Alive;
}

QSGNode* PhotoBitmapItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<PhotoBitmapNode*>(old);
  if (picture_.isNull() || width() <= 0 || height() <= 0) {
    delete node;
    return nullptr;
  }
  // A new picture gets a new node; the old one lets its texture go.
  if (node && node->Key() != picture_.cacheKey()) {
    delete node;
    node = nullptr;
  }
  if (!node) node = new PhotoBitmapNode(*window(), PhotoTextureFor(*window(), picture_), picture_.cacheKey());
  node->Image().setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
  node->Image().setRect(boundingRect());
  return node;
}

}  // namespace pelmorant
