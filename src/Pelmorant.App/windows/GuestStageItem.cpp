/*
 * Draws a picture and the marks over it into a Qt Quick item. The setters store what to draw and
 * call update, which asks Qt for a later paint. That draws the picture from a cached scaled copy,
 * then strokes, texts, waves and pointers, later ones on top. Positions are fractions multiplied
 * by the item's size, stroke widths and text sizes are multiplied by unit_ and the width, and wave
 * radii and pointer arrows keep their size whatever the stage's.
 */
#include "Pelmorant.App/windows/GuestStageItem.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "Pelmorant.App/bindings/Conv.h"
#include "platform/canvas/FontFamilies.h"

namespace pelmorant {
namespace {

// The pointer's arrow in stage units from the pointer's point.
constexpr std::array<QPointF, 7> kGuestPointerArrow = {
    {{0, 0}, {0, 21}, {5, 16}, {9, 25}, {12, 24}, {8, 15}, {15, 15}}};

// The ARGB colour with its alpha further scaled by `opacity`.
QColor GuestStageColour(std::uint32_t argb, double opacity) {
  QColor colour = ArgbBrush(argb);
  // The two alphas multiply: a half-transparent colour at opacity 0.5 ends at a quarter.
  colour.setAlphaF(static_cast<float>(colour.alphaF() * std::clamp(opacity, 0.0, 1.0)));
  return colour;
}

QFont GuestStageFont(double pixels) {
  QFont font(QString::fromLatin1(kUiFontFamily));
  // At least 1, because Qt refuses a pixel size of zero or less.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  return font;
}

void DrawGuestStageText(QPainter& painter, const QPointF& topLeft, const std::string& text) {
  // The huge rectangle gives the text a corner to start from without wrapping it.
  painter.drawText(QRectF(topLeft, QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                   QString::fromStdString(text));
}

}  // namespace

// For a host of 1600 x 720 and an aspect of 16/9 the width gives a height of 900; in full screen
// that is over 720, so the result is 1280 x 720.
QSizeF GuestStageItem::Fit(double hostWidth, double hostHeight, double aspect, bool fullScreen) {
  double width = hostWidth;
  double height = width / aspect;
  if (fullScreen && hostHeight > 0 && hostHeight < height) {
    height = hostHeight;
    width = height * aspect;
  }
  // Written as a negation so that NaN, from 0 / 0, also gives the empty size.
  if (!(width > 0 && height > 0)) return {};
  return {width, height};
}

GuestStageItem::GuestStageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void GuestStageItem::SetPicture(QImage picture) {
  const bool had = HasPicture();
  picture_ = std::move(picture);
  // PaintPicture compares sizes alone, so without this a new picture at the same stage size would
  // leave the old one on screen.
  scaled_ = QImage();
  if (had != HasPicture()) emit pictureChanged();
  update();
}

void GuestStageItem::SetScene(GuestScene scene, double unit) {
  scene_ = std::move(scene);
  unit_ = unit;
  update();
}

void GuestStageItem::ClearScene() { SetScene(GuestScene::Empty(), kDefaultUnit); }

void GuestStageItem::paint(QPainter* painter) {
  if (width() <= 0 || height() <= 0) return;
  PaintPicture(*painter);
  PaintScene(*painter);
}

void GuestStageItem::PaintPicture(QPainter& painter) {
  if (picture_.isNull()) return;
  // Scaled once for each size it is shown at, not on every repaint of the marks.
  const qreal ratio = painter.device()->devicePixelRatioF();
  // Rounded up to cover the last partial pixel: 100.5 wide at a ratio of 1.5 is 150.75, so 151.
  const QSize device(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  if (scaled_.size() != device) {
    scaled_ = picture_.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Makes drawImage treat the pixels as device pixels; size() still counts them, so the test
    // above holds on the next paint.
    scaled_.setDevicePixelRatio(ratio);
  }
  painter.drawImage(QPointF(0, 0), scaled_);
}

void GuestStageItem::PlaceStroke(const std::vector<InkPoint>& points, double w, double h) {
  points_.clear();
  for (const InkPoint& point : points) points_.emplace_back(point.X * w, point.Y * h);
  if (points_.size() == 1) points_.emplace_back(points_.front().x() + kDotLength, points_.front().y());
}

void GuestStageItem::PaintScene(QPainter& painter) {
  const double w = width();
  const double h = height();
  // With the default unit a stage 960 wide gives 0.5, so a stroke of width 6 is drawn 3 wide.
  const double s = unit_ * w;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  QPen pen;
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  for (const SeenStroke& stroke : *scene_.Strokes) {
    if (stroke.Points->empty()) continue;
    PlaceStroke(*stroke.Points, w, h);
    pen.setColor(GuestStageColour(stroke.Argb, stroke.Alpha));
    pen.setWidthF(std::max(1.0, s * stroke.Width));
    painter.setPen(pen);
    painter.drawPolyline(points_.data(), static_cast<int>(points_.size()));
  }
  for (const SeenText& text : *scene_.Texts) {
    painter.setPen(ArgbBrush(text.Argb));
    painter.setFont(GuestStageFont(std::max<double>(kLeastTextSize, s * text.Size)));
    DrawGuestStageText(painter, QPointF(text.At.X * w, text.At.Y * h), text.Text);
  }
  pen.setWidthF(kWaveThickness);
  for (const SeenWave& wave : *scene_.Waves) {
    pen.setColor(GuestStageColour(wave.Argb, wave.Alpha));
    painter.setPen(pen);
    painter.drawEllipse(QPointF(wave.At.X * w, wave.At.Y * h), wave.Radius, wave.Radius);
  }
  const QFont nameFont = GuestStageFont(kPointerNameSize);
  for (const SeenPointer& pointer : *scene_.Pointers) {
    const QPointF at(pointer.At.X * w, pointer.At.Y * h);
    QPolygonF arrow;
    for (const QPointF& corner : kGuestPointerArrow) arrow << at + corner;
    painter.setPen(QPen(Qt::white, kPointerOutline));
    painter.setBrush(ArgbBrush(pointer.Argb));
    painter.drawPolygon(arrow);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ArgbBrush(pointer.Argb));
    painter.setFont(nameFont);
    DrawGuestStageText(painter, at - QPointF(0, kPointerNameRise), pointer.Name);
  }
}

}  // namespace pelmorant
