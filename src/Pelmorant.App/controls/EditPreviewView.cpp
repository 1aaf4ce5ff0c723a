/*
 * Brings pictures from the engine's player thread to the UI thread and paints the newest one. A
 * notice goes through the mailbox, whose lock keeps the item from detaching while a call is being
 * queued, and the queued call fetches the engine's latest snapshot. Size, scene and pixel ratio
 * changes go the other way, as a new bound for the engine's pictures. Each engine gets a mailbox
 * of its own, so late calls from the last one find no target.
 */
#include "Pelmorant.App/controls/EditPreviewView.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include "viewmodels/edit/EditPreviewMapping.h"
#include "viewmodels/edit/IEditEngine.h"

namespace pelmorant {

// Where the player's thread posts its picture notices: the item while attached, else nothing.
// At most one notice waits at a time; the item takes the newest picture when it runs.
struct EditPreviewView::Mailbox {
  std::mutex Lock;
  EditPreviewView* Target = nullptr;
  std::atomic<bool> Queued{false};

  void Post(const std::shared_ptr<Mailbox>& self) {
    std::lock_guard lock(Lock);
    if (!Target || Queued.exchange(true)) return;
    // Posted with the item as context: Qt drops it when the item is destroyed first.
    QMetaObject::invokeMethod(
        Target,
        [self] {
          // Cleared before the picture is taken: a notice that comes during the take queues
          // another call instead of being lost.
          self->Queued.store(false);
          if (self->Target) self->Target->TakeNewestPicture();
        },
        Qt::QueuedConnection);
  }

  void Close() {
    std::lock_guard lock(Lock);
    Target = nullptr;
  }
};

EditPreviewView::EditPreviewView(QQuickItem* parent) : QQuickPaintedItem(parent) { setOpaquePainting(true); }

EditPreviewView::~EditPreviewView() { SetEngine(nullptr); }

void EditPreviewView::SetEngine(std::shared_ptr<IEditEngine> engine) {
  if (engine_) {
    engine_->PictureReady().Unsubscribe(pictureToken_);
    mailbox_->Close();
  }
  engine_ = std::move(engine);
  // Forgets what the old engine was asked, so the new one is told the bound even when the item's
  // size has not changed.
  bound_ = {};
  if (picture_) {
    picture_.reset();
    emit pictureChanged();
    update();
  }
  if (!engine_) return;
  mailbox_ = std::make_shared<Mailbox>();
  mailbox_->Target = this;
  pictureToken_ = engine_->PictureReady().Subscribe([mailbox = mailbox_] { mailbox->Post(mailbox); });
  UpdatePictureBound();
  // Shows a picture the engine already holds without waiting for its next notice.
  TakeNewestPicture();
}

void EditPreviewView::TakeNewestPicture() {
  if (!engine_) return;
  std::shared_ptr<const PreviewPicture> newest = engine_->LatestPicture();
  // Snapshots are compared by pointer: a notice whose picture was already taken repaints nothing.
  if (newest == picture_) return;
  const bool had = picture_ != nullptr;
  picture_ = std::move(newest);
  if (had != (picture_ != nullptr)) emit pictureChanged();
  update();
}

void EditPreviewView::paint(QPainter* painter) {
  painter->fillRect(boundingRect(), Qt::black);
  if (!picture_) return;
  const PixelSize size = picture_->Size;
  const EditPreviewPicture place(width(), height(), size);
  if (!place.LaidOut()) return;
  // The snapshot's bytes as they are: opaque BGRA reads as RGB32 on this byte order.
  const QImage image(picture_->Bgra.data(), size.Width, size.Height, size.Width * 4, QImage::Format_RGB32);
  const EditViewBox box = place.Show({0, 0, size.Width, size.Height});
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(QRectF(box.X, box.Y, box.Width, box.Height), image);
}

void EditPreviewView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  UpdatePictureBound();
}

void EditPreviewView::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickPaintedItem::itemChange(change, value);
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) UpdatePictureBound();
}

void EditPreviewView::UpdatePictureBound() {
  if (!engine_) return;
  const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Rounded up so the picture is not short of the item's last partial pixel: a width of 100.5 at
  // ratio 1.5 is 150.75 and asks for 151.
  const PixelSize bound{static_cast<std::int32_t>(std::ceil(std::max(0.0, width() * ratio))),
                        static_cast<std::int32_t>(std::ceil(std::max(0.0, height() * ratio)))};
  if (bound == bound_) return;
  bound_ = bound;
  engine_->SetPictureBound(bound);
}

}  // namespace pelmorant
