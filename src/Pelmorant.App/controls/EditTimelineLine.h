#pragma once

#include <QColor>
#include <QQuickItem>

namespace pelmorant {

// A solid upright line of one colour, drawn by a rectangle node of the scene graph instead of a
// painted picture: moving it or changing its height paints nothing, and the software renderer
// fills it directly rather than blending a picture over every row it covers. Never takes input.
class EditTimelineLine : public QQuickItem {
  Q_OBJECT

 public:
  explicit EditTimelineLine(QQuickItem* parent);

  void SetColor(const QColor& colour);

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  QColor colour_;
};

}  // namespace pelmorant
