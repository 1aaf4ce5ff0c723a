#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace pelmorant {

class EditTimelineLine;
class EditTimelinePictures;

// A small painted child of the timeline that moves without repainting the canvas: the playhead's
// downward triangle, with its line as a child below it, or a ghost block (allowed: the accent at
// 0.55; refused: the background at 0.85 with a border and the forbidden icon). Never takes input.
class EditTimelineMark : public QQuickPaintedItem {
  Q_OBJECT

 public:
  enum class Kind { Playhead, AllowedGhost, RefusedGhost };

  // The playhead's triangle, which is the playhead item's size, and its line's width.
  static constexpr double kMarkerWidth = 12;
  static constexpr double kMarkerHeight = 10;
  static constexpr double kLineWidth = 2;
  // The icons drawn on the timeline (the forbidden and the link icons).
  static constexpr int kIconSize = 12;

  EditTimelineMark(QQuickItem* parent, Kind kind, EditTimelinePictures& pictures);

  Kind MarkKind() const { return kind_; }
  void SetKind(Kind kind);
  // The accent for the playhead and an allowed ghost, the text colour for the ghosts' borders and
  // icon, the background for a refused ghost.
  void SetColors(const QColor& accent, const QColor& text, const QColor& background);
  // The playhead's line: from the item's top down `height`, through the triangle's middle.
  void SetLineHeight(double height);
  // The playhead's line; null for a ghost.
  EditTimelineLine* Line() const { return line_; }

  void paint(QPainter* painter) override;

 private:
  Kind kind_;
  EditTimelinePictures& pictures_;
  EditTimelineLine* line_ = nullptr;
  QColor accent_;
  QColor text_;
  QColor background_;
};

}  // namespace pelmorant
