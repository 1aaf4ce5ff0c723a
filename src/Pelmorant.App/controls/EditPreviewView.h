#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <memory>

#include "model/core/CallbackList.h"
#include "model/core/PixelSize.h"

namespace pelmorant {

class IEditEngine;
struct PreviewPicture;

// The video editor's preview: shows the edit engine's newest picture letterboxed and centred in
// the item. Each picture the engine announces (on its player's thread) is posted to the item,
// which takes the newest snapshot without copying it; an item that is gone or detached drops
// what was posted. Pictures are asked no larger than the item's device pixels. UI thread only.
class EditPreviewView : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasPicture READ HasPicture NOTIFY pictureChanged)

 public:
  explicit EditPreviewView(QQuickItem* parent = nullptr);
  ~EditPreviewView() override;

  // Shows `engine`'s pictures; none detaches (nothing is painted from the engine after).
  void SetEngine(std::shared_ptr<IEditEngine> engine);
  bool HasPicture() const { return picture_ != nullptr; }
  const std::shared_ptr<const PreviewPicture>& Picture() const { return picture_; }
  // The bound last asked of the engine.
  PixelSize PictureBound() const { return bound_; }

  void paint(QPainter* painter) override;

 signals:
  void pictureChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  struct Mailbox;

  void TakeNewestPicture();
  void UpdatePictureBound();

  std::shared_ptr<IEditEngine> engine_;
  std::shared_ptr<Mailbox> mailbox_;
  SubscriptionToken pictureToken_{};
  std::shared_ptr<const PreviewPicture> picture_;
  PixelSize bound_;
};

}  // namespace pelmorant
