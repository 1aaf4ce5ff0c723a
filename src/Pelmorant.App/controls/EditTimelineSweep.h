#pragma once

#include <QQuickItem>
#include <QRectF>

namespace pelmorant {

// An invisible box over the playhead's place in the last frame and its place now. Qt's software
// renderer draws again, from the canvas's picture, whatever lies under any item that moved: for
// the playhead alone that is two separate strips, which Qt 6.4 blends row by row on its thread
// pool and waits for; with the sweep over both places it is one rectangle, which it blends
// directly. Drawn as a rectangle node without colour, so it paints no pixel. Never takes input.
class EditTimelineSweep : public QQuickItem {
  Q_OBJECT

 public:
  explicit EditTimelineSweep(QQuickItem* parent);

  // Covers `box` (in the parent's coordinates); an empty box covers nothing.
  void Cover(const QRectF& box);

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
};

}  // namespace pelmorant
