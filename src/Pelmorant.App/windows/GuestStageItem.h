#pragma once

#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "model/markup/GuestScene.h"

namespace pelmorant {

// The guest stage: the host's newest picture scaled to the item, with everyone's marks of the
// scene drawn over it. The scene's positions are picture fractions; widths and text sizes are in
// the guest side's picture unit, scaled by the item's width. UI thread only.
class GuestStageItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasPicture READ HasPicture NOTIFY pictureChanged)

 public:
  // The picture unit without a guest side: one pixel of a 1920-wide picture.
  static constexpr double kDefaultUnit = 1.0 / 1920;
  static constexpr double kWaveThickness = 3;
  static constexpr double kPointerOutline = 1.5;
  static constexpr int kPointerNameSize = 13;
  static constexpr double kPointerNameRise = 20;
  static constexpr int kLeastTextSize = 8;
  // A stroke of one point is drawn to a second point this far to its right, so that it shows as a dot.
  static constexpr double kDotLength = 0.1;

  // The stage's size in a host of `hostWidth` x `hostHeight` for a picture of `aspect` (width
  // over height): the host's whole width; in full screen, fitted inside the host's height too.
  // Empty when the host has no width yet.
  static QSizeF Fit(double hostWidth, double hostHeight, double aspect, bool fullScreen);

  explicit GuestStageItem(QQuickItem* parent = nullptr);

  // The picture to show, straight or premultiplied; a null image shows none.
  void SetPicture(QImage picture);
  // The scene to draw over the picture, with the guest side's picture unit.
  void SetScene(GuestScene scene, double unit);
  // Draws no marks (the guest view is not shown).
  void ClearScene();

  bool HasPicture() const { return !picture_.isNull(); }
  const QImage& Picture() const { return picture_; }
  const GuestScene& Scene() const { return scene_; }

  void paint(QPainter* painter) override;

 signals:
  void pictureChanged();

 private:
  void PaintPicture(QPainter& painter);
  void PaintScene(QPainter& painter);
  // The stroke's points on the stage, in `points_`.
  void PlaceStroke(const std::vector<InkPoint>& points, double w, double h);

  QImage picture_;
  // The picture at the size it was last painted, in device pixels.
  QImage scaled_;
  GuestScene scene_;
  double unit_ = kDefaultUnit;
  // Reused for every stroke's points.
  std::vector<QPointF> points_;
};

}  // namespace pelmorant
