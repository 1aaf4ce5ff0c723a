#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace pelmorant {

class EditTimelinePictures;

// A small painted child of the timeline that moves without repainting the canvas: the playhead
// (a line with a downward triangle on top) or a ghost block (allowed: the accent at 0.55; refused:
// the background at 0.85 with a border and the forbidden icon). Never takes input.
class EditTimelineMark : public QQuickPaintedItem {
  Q_OBJECT

 public:
  enum class Kind { Playhead, AllowedGhost, RefusedGhost };

  // The playhead's triangle, which also gives the playhead item its width.
  static constexpr double kMarkerWidth = 12;
  static constexpr double kMarkerHeight = 10;
  // The icons drawn on the timeline (the forbidden and the link icons).
  static constexpr int kIconSize = 12;

  EditTimelineMark(QQuickItem* parent, Kind kind, EditTimelinePictures& pictures);

  Kind MarkKind() const { return kind_; }
  void SetKind(Kind kind);
  // The accent for the playhead and an allowed ghost, the text colour for the ghosts' borders and
  // icon, the background for a refused ghost.
  void SetColors(const QColor& accent, const QColor& text, const QColor& background);

  void paint(QPainter* painter) override;

 private:
  Kind kind_;
  EditTimelinePictures& pictures_;
  QColor accent_;
  QColor text_;
  QColor background_;
};

}  // namespace pelmorant
