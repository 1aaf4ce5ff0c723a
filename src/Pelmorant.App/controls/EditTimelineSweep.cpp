/*
 * Keeps one transparent rectangle node the size of the item, which Cover moves and resizes.
 */
#include "Pelmorant.App/controls/EditTimelineSweep.h"

#include <QQuickWindow>
#include <QSGRectangleNode>

namespace pelmorant {

// Without this flag the scene graph does not call updatePaintNode.
EditTimelineSweep::EditTimelineSweep(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void EditTimelineSweep::Cover(const QRectF& box) {
  setPosition(box.topLeft());
  setSize(box.size());
}

QSGNode* EditTimelineSweep::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGRectangleNode*>(old);
  // Null on the first call; afterwards the same node comes back and is reused.
  if (!node) {
    node = window()->createRectangleNode();
    node->setColor(Qt::transparent);
  }
  node->setRect(boundingRect());
  return node;
}

}  // namespace pelmorant
