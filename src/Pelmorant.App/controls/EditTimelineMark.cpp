/*
 * Paints the playhead's triangle or a ghost block, picking the drawing by the mark's kind. Changes
 * of kind or colour ask for a repaint, while the playhead's line is a child item with a picture of
 * its own. The timeline's shared pictures object draws the boxes and the icon and has to outlive
 * the mark, which holds it by reference.
 */
#include "Pelmorant.App/controls/EditTimelineMark.h"

#include <QPainter>
#include <QPolygonF>
#include <QQuickWindow>
#include <cmath>

#include "Pelmorant.App/controls/EditTimelineLine.h"
#include "Pelmorant.App/controls/EditTimelinePictures.h"

namespace pelmorant {
namespace {

constexpr double kMarkerHalfWidth = EditTimelineMark::kMarkerWidth / 2;

}  // namespace

EditTimelineMark::EditTimelineMark(QQuickItem* parent, Kind kind, EditTimelinePictures& pictures)
    : QQuickPaintedItem(parent), kind_(kind), pictures_(pictures) {
  setAcceptedMouseButtons(Qt::NoButton);
  setAcceptHoverEvents(false);
  setAntialiasing(true);
  // The line is made only here, so SetKind neither adds nor removes one.
  if (kind == Kind::Playhead) {
    // A picture of its own under the triangle: a taller line paints only the line again.
    line_ = new EditTimelineLine(this);
    line_->setZ(-1);
    // Centres the line under the triangle's tip: 6 - 1 = 5, so it covers 5 to 7 of the 12.
    line_->setX(kMarkerHalfWidth - kLineWidth / 2);
    line_->setWidth(kLineWidth);
  }
}

void EditTimelineMark::SetLineHeight(double height) {
  if (line_) line_->setHeight(height);
}

void EditTimelineMark::SetKind(Kind kind) {
  if (kind_ == kind) return;
  kind_ = kind;
  update();
}

void EditTimelineMark::SetColors(const QColor& accent, const QColor& text, const QColor& background) {
  if (accent_ == accent && text_ == text && background_ == background) return;
  accent_ = accent;
  text_ = text;
  background_ = background;
  if (line_) line_->SetColor(accent);
  update();
}

void EditTimelineMark::paint(QPainter* painter) {
  const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const QRectF box(0, 0, width(), height());
  switch (kind_) {
    case Kind::Playhead: {
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(accent_);
      painter->drawPolygon(QPolygonF({{0, 0}, {2 * kMarkerHalfWidth, 0}, {kMarkerHalfWidth, kMarkerHeight}}));
      break;
    }
    case Kind::AllowedGhost:
      painter->setOpacity(0.55);
      pictures_.DrawBox(*painter, box, accent_, text_, 0, scale);
      break;
    case Kind::RefusedGhost: {
      painter->setOpacity(0.85);
      pictures_.DrawBox(*painter, box, background_, text_, 2, scale);
      const QImage& icon = pictures_.Glyph(U'\uE711', text_, kIconSize, scale);
      // Rounded to whole units to keep the icon off half positions: a ghost 41 wide gives 14.5,
      // drawn at 15.
      painter->drawImage(QPointF(std::round((width() - kIconSize) / 2), std::round((height() - kIconSize) / 2)), icon);
      break;
    }
  }
}

}  // namespace pelmorant
