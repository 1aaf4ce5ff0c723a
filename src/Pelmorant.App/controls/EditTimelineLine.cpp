#include "Pelmorant.App/controls/EditTimelineLine.h"

#include <QQuickWindow>
#include <QSGRectangleNode>

namespace pelmorant {

EditTimelineLine::EditTimelineLine(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  setAcceptedMouseButtons(Qt::NoButton);
}

void EditTimelineLine::SetColor(const QColor& colour) {
  if (colour_ == colour) return;
  colour_ = colour;
  update();
}

QSGNode* EditTimelineLine::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGRectangleNode*>(old);
  if (!node) node = window()->createRectangleNode();
  node->setRect(boundingRect());
  node->setColor(colour_);
  return node;
}

}  // namespace pelmorant
