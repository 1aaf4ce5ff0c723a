/*
 * Fills the whole item with one colour and asks for a repaint only when that colour changes.
 */
#include "Pelmorant.App/controls/EditTimelineLine.h"

#include <QPainter>

namespace pelmorant {

EditTimelineLine::EditTimelineLine(QQuickItem* parent) : QQuickPaintedItem(parent) {
  // Presses go through to the timeline beneath.
  setAcceptedMouseButtons(Qt::NoButton);
}

void EditTimelineLine::SetColor(const QColor& colour) {
  if (colour_ == colour) return;
  colour_ = colour;
  update();
}

void EditTimelineLine::paint(QPainter* painter) { painter->fillRect(boundingRect(), colour_); }

}  // namespace pelmorant
