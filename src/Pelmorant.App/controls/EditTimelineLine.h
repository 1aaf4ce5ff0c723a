#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace pelmorant {

// A solid upright line of one colour, drawn as a small picture that is painted again only when
// its colour or height changes: moving it paints nothing. A picture is never opaque to the
// software renderer, so nothing it covers is cut out of the area redrawn under a moving
// playhead, which stays one rectangle (see EditTimelineSweep). Never takes input.
class EditTimelineLine : public QQuickPaintedItem {
  Q_OBJECT

 public:
  explicit EditTimelineLine(QQuickItem* parent);

  void SetColor(const QColor& colour);

  void paint(QPainter* painter) override;

 private:
  QColor colour_;
};

}  // namespace pelmorant
