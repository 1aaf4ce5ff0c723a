// The timeline's binding to the view model and its drawing.
#include "Pelmorant.App/controls/EditTimelineView.h"

#include <QFont>
#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Pelmorant.App/bindings/BoundListModel.h"
#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/EditTimelineLine.h"
#include "Pelmorant.App/controls/EditTimelineMark.h"
#include "Pelmorant.App/controls/EditTimelineSweep.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

using M = EditTimelineMetrics;

constexpr int kTextPixels = 12;
constexpr int kRulerPixels = 11;
constexpr double kColumnSpacing = 4;
constexpr double kPaddingX = 4;

QFont PixelFont(int pixels, bool bold = false) {
  QFont font;
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Scales the alpha the colour already has: one at 0.5 with opacity 0.35 ends at 0.175.
QColor WithOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

}  // namespace

const char* const EditTimelineView::kHelpText =
    "Space plays and pauses. Left and Right move one frame, with Shift one second. Up and Down select the "
    "previous or next Segment, with Shift they add it to the selection. The wheel scrolls, Ctrl and the wheel "
    "zooms, Shift and the wheel scrolls the Tracks. S splits at the playhead, J joins the selected piece with "
    "the ones it was split from, Delete deletes the selected Segments, and dragging a Segment's edge trims it. "
    "Ctrl and a click adds a Segment to the selection or takes it out, Ctrl+L links the selection, "
    "Ctrl+Shift+L unlinks it.";

EditTimelineView::EditTimelineView(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      rowPlaces_(std::make_shared<ObservableList<std::shared_ptr<EditTimelineRowPlace>>>()),
      rowModel_(new BoundListModel(this)),
      pictures_([this](const std::string& line) {
        // Held weakly, so a line logged after the view model is gone is dropped.
        if (const auto viewModel = viewModel_.lock()) viewModel->Log(line);
      }) {
  setActiveFocusOnTab(true);
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  setOpaquePainting(false);
  rowModel_->SetSource(rowPlaces_);
  sweep_ = new EditTimelineSweep(this);
  playhead_ = new EditTimelineMark(this, EditTimelineMark::Kind::Playhead, pictures_);
  // Above the ghosts, which get 1, and the sweep, which keeps the default 0.
  playhead_->setZ(2);
  playhead_->setVisible(false);
}

EditTimelineView::~EditTimelineView() { Unsubscribe(); }

// The handlers capture `this`, so they must be gone before the view is. The list is held strongly
// to let its token be returned to the list that issued it, even when the view model has expired.
// Token 0 means not subscribed, which makes a second call harmless.
void EditTimelineView::Unsubscribe() {
  if (const auto viewModel = viewModel_.lock(); viewModel && propertyToken_) {
    viewModel->UnsubscribePropertyChanged(propertyToken_);
  }
  if (tracksList_ && tracksToken_) tracksList_->UnsubscribeListChanged(tracksToken_);
  propertyToken_ = 0;
  tracksToken_ = 0;
  tracksList_.reset();
}

void EditTimelineView::Attach(const std::shared_ptr<MainViewModel>& viewModel) {
  // Must come before viewModel_ is replaced, since the property token belongs to the old view
  // model. Attaching null therefore just detaches.
  Unsubscribe();
  viewModel_ = viewModel;
  if (viewModel) {
    propertyToken_ = viewModel->SubscribePropertyChanged([this](Observable&, const PropertyChangedEventArgs& args) {
      ++notices_;
      OnViewModelChanged(args.PropertyName);
    });
    tracksList_ = viewModel->EditTracks();
    tracksToken_ = tracksList_->SubscribeListChanged([this](const ListChange&) {
      ++notices_;
      QueueRedraw();
    });
  }
  Redraw();
}

// A playhead change only moves a child item, whereas the other three names change the layout or
// the blocks and need a full redraw. Other names are ignored, though the caller has already
// counted them as notices.
void EditTimelineView::OnViewModelChanged(std::string_view name) {
  if (name == "EditPlayhead") {
    PlacePlayhead();
  } else if (name == "EditLength" || name == "EditSelectedSegments" || name == "EditTimelineShown") {
    QueueRedraw();
  }
}

// Merges a burst of changes into one redraw: if the length, the selection and a track row change
// in the same event, the first call posts the redraw and the other two return at the flag. With
// `this` as context, Qt drops the posted call if the view is destroyed first.
void EditTimelineView::QueueRedraw() {
  if (redrawQueued_) return;
  redrawQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before drawing, so that a change raised during Redraw can queue another one.
        redrawQueued_ = false;
        Redraw();
      },
      Qt::QueuedConnection);
}

void EditTimelineView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  // The layout depends on the width alone. Reacting to height as well could run Redraw from inside
  // itself, because Redraw sets the implicit height.
  if (newGeometry.width() != oldGeometry.width()) Redraw();
}

EditTimelineScale EditTimelineView::Scale(const MainViewModel& viewModel) const {
  // The floor of 1 keeps the lane's width positive while the view is narrower than the header, for
  // instance at width 0 before it is sized.
  return {viewModel.EditTimelineShown(), std::max(1.0, width() - EditTimelineScale::kHeaderWidth),
          viewModel.EditLength()};
}

// Recomputes everything the drawing is based on, in a fixed order: the scale, then the layout made
// with it, then the rows, ghosts and playhead placed from both. The painting itself follows later
// through update(). Without a view model the layout is emptied and paint draws nothing.
void EditTimelineView::Redraw() {
  const auto viewModel = viewModel_.lock();
  if (!viewModel) {
    layout_ = {};
    update();
    return;
  }
  scale_ = Scale(*viewModel);
  layout_ = LayOutEditTimeline(viewModel->EditTracks()->Items(), scale_, width());
  // Gathers the addresses under which Thumbnail files its entries, so pictures of segments that
  // are no longer laid out are released with their bytes.
  std::unordered_set<const void*> used;
  for (const TimelineRow& row : layout_.Rows) {
    if (!row.Track->Segments) continue;
    for (const EditSegmentItem& segment : *row.Track->Segments) {
      if (segment.Thumbnail) used.insert(segment.Thumbnail.get());
    }
  }
  pictures_.KeepThumbnails(used);
  setImplicitHeight(layout_.Height);
  if (stripTop_ != layout_.StripTop) {
    stripTop_ = layout_.StripTop;
    emit stripTopChanged();
  }
  PublishRowPlaces();
  PlaceGhosts();
  playhead_->SetColors(accent_, text_, background_);
  PlacePlayhead();
  update();
}

void EditTimelineView::PublishRowPlaces() {
  std::vector<std::shared_ptr<EditTimelineRowPlace>> places;
  for (const TimelineRow& row : layout_.Rows) {
    places.push_back(std::make_shared<EditTimelineRowPlace>(
        EditTimelineRowPlace{row.Track->Id, row.Track->Name, row.Track->Kind, row.Track->Muted, row.Top, row.Height}));
  }
  rowPlaces_->Assign(std::move(places), &EditTimelineRowPlace::Id);
}

QObject* EditTimelineView::RowPlacesModel() const { return rowModel_; }

void EditTimelineView::PlacePlayhead() {
  const auto viewModel = viewModel_.lock();
  if (!viewModel) return;
  const TimelinePlayhead place = PlaceTimelinePlayhead(scale_, width(), layout_.Height, viewModel->EditPlayhead());
  playhead_->setVisible(place.Visible);
  // Asked for before the early return, because a playhead that has just been hidden also needs
  // updatePolish to cover the place it left.
  polish();
  if (!place.Visible) return;
  playhead_->setX(place.X - EditTimelineMark::kMarkerWidth / 2);
  playhead_->setY(0);
  playhead_->setSize(QSizeF(EditTimelineMark::kMarkerWidth, EditTimelineMark::kMarkerHeight));
  // The line is never shorter than the marker, even when the layout is lower.
  playhead_->SetLineHeight(std::max(EditTimelineMark::kMarkerHeight, place.Line.Height));
}

void EditTimelineView::updatePolish() {
  // Once a frame, before it is drawn: the sweep spans where the playhead was drawn last and where
  // it is drawn now.
  const QRectF drawn =
      playhead_->isVisible()
          ? QRectF(playhead_->position(),
                   QSizeF(playhead_->width(), std::max(playhead_->height(), playhead_->Line()->height())))
          : QRectF();
  // With a playhead 10 wide that moves from 100 to 130, the sweep spans 100 to 140, and in the
  // next frame at rest only 130 to 140. A null rectangle adds nothing to a union, so on appearing
  // or hiding only the one real place is covered.
  sweep_->Cover(drawnPlayhead_.united(drawn));
  drawnPlayhead_ = drawn;
}

double EditTimelineView::XOf(TimeSpan time) const {
  // Uses the scale of the last Redraw, so the answer matches what is laid out and not a change
  // still queued. Without a view model it is the lane's start.
  return viewModel_.expired() ? EditTimelineScale::kHeaderWidth : scale_.XOf(time);
}

TimeSpan EditTimelineView::TimeAt(double x) const { return viewModel_.expired() ? TimeSpan::zero() : scale_.TimeAt(x); }

std::shared_ptr<const EditTrackItem> EditTimelineView::TrackAt(double y) const {
  const TimelineRow* row = layout_.RowAt(y);
  return row ? row->Track : nullptr;
}

// ---- Ghosts ----

void EditTimelineView::ShowGhosts(const EditDropTarget& target) {
  // Kept so that Redraw can place the ghosts again when the scale or the rows change in mid-drag.
  ghostTarget_ = target;
  PlaceGhosts();
}

void EditTimelineView::ClearGhosts() {
  ghostTarget_.reset();
  PlaceGhosts();
}

// Matches the child marks to the ghosts by index and reuses them, so that a moving drag does not
// create items each time. Going from 3 ghosts to 2 deletes the last mark; going from 0 to 2 adds
// two.
void EditTimelineView::PlaceGhosts() {
  const std::vector<TimelineGhost> ghosts =
      ghostTarget_ ? LayOutGhosts(*ghostTarget_, layout_, scale_) : std::vector<TimelineGhost>{};
  while (ghosts_.size() > ghosts.size()) {
    delete ghosts_.back();
    ghosts_.pop_back();
  }
  for (std::size_t i = 0; i < ghosts.size(); ++i) {
    const auto kind = ghosts[i].Allowed ? EditTimelineMark::Kind::AllowedGhost : EditTimelineMark::Kind::RefusedGhost;
    if (i == ghosts_.size()) {
      ghosts_.push_back(new EditTimelineMark(this, kind, pictures_));
      ghosts_.back()->setZ(1);
    }
    EditTimelineMark& ghost = *ghosts_[i];
    // A reused mark may have changed between allowed and refused since it was last placed.
    ghost.SetKind(kind);
    ghost.SetColors(accent_, text_, background_);
    const TimelineBox& box = ghosts[i].Box;
    ghost.setPosition(QPointF(box.Left, box.Top));
    ghost.setSize(QSizeF(box.Width, box.Height));
  }
}

// ---- Colours ----

void EditTimelineView::SetColor(QColor& field, const QColor& colour) {
  if (field == colour) return;
  field = colour;
  // The playhead and ghosts are items of their own, which the canvas's update() does not repaint,
  // so they are handed the colours separately.
  playhead_->SetColors(accent_, text_, background_);
  for (EditTimelineMark* ghost : ghosts_) ghost->SetColors(accent_, text_, background_);
  emit colorsChanged();
  // The cached pictures need no clearing, since their keys contain the colours.
  update();
}

// ---- Painting ----

void EditTimelineView::paint(QPainter* painter) {
  ++paints_;
  if (viewModel_.expired()) return;
  PaintRuler(*painter);
  for (const TimelineRow& row : layout_.Rows) PaintRow(*painter, row);
  for (const TimelineBlock& block : layout_.Blocks) PaintBlock(*painter, block);
  // Must follow the last Text call of the paint. Called between rows and blocks, it would drop the
  // block names, which would then be laid out again in every paint.
  pictures_.EndPaint();
}

void EditTimelineView::PaintRuler(QPainter& painter) {
  const QFont font = PixelFont(kRulerPixels);
  painter.setFont(font);
  painter.setPen(muted_);
  for (const TimelineTick& tick : layout_.Ticks) {
    // On a whole pixel, so that the tick one pixel wide is not smeared over two: 100.4 becomes
    // 100.
    const double x = std::round(tick.X);
    painter.fillRect(QRectF(x, M::kTickTop, 1, M::kTickHeight), muted_);
    painter.drawStaticText(QPointF(x + M::kLabelOffset, 0), pictures_.Text(QString::fromStdString(tick.Label), font));
  }
}

void EditTimelineView::PaintRow(QPainter& painter, const TimelineRow& row) {
  const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const TimelineBox& band = row.Band;
  // With border width 0 the second colour is not drawn and only takes part in the cache key.
  pictures_.DrawBox(painter, QRectF(band.Left, band.Top, band.Width, band.Height), surface2_, surface2_, 0, scale);
  const QFont font = PixelFont(kTextPixels);
  painter.setFont(font);
  painter.setPen(muted_);
  const TimelineBox name = row.NameBox();
  painter.drawStaticText(QPointF(name.Left, std::round(name.Top)),
                         pictures_.Text(QString::fromStdString(row.Track->Name), font, name.Width));
}

// Narrows the span from `left` to `right` as each part takes its share, and the name gets the
// rest. A block 100 wide at 200 starts with 204 to 296; a thumbnail 50 wide plus the spacing moves
// `left` to 258, which leaves 38 for the name. Parts that do not fit are left out or cut.
void EditTimelineView::PaintBlock(QPainter& painter, const TimelineBlock& block) {
  const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const EditSegmentItem& segment = *block.Segment;
  const TimelineBox& box = block.Box;
  const QColor fill = segment.IsSilence ? WithOpacity(accent_, 0.35) : background_;
  const QColor& edge = segment.IsSelected ? accent_ : border_;
  pictures_.DrawBox(painter, QRectF(box.Left, box.Top, box.Width, box.Height), fill, edge, segment.IsSelected ? 2 : 1,
                    scale);
  // Three columns inside the padding: the thumbnail or the silence mark, the name, the link icon.
  double left = box.Left + kPaddingX;
  double right = box.Right() - kPaddingX;
  const double middle = box.Top + box.Height / 2;
  const QFont font = PixelFont(kTextPixels);
  // Taken first, so in a narrow block the icon wins over the thumbnail and the name. `right` may
  // end up left of `left`, which the later checks allow for.
  if (segment.IsLinked && right - left >= EditTimelineMark::kIconSize) {
    right -= EditTimelineMark::kIconSize;
    const QImage& icon = pictures_.Glyph(U'\uE71B', text_, EditTimelineMark::kIconSize, scale);
    painter.drawImage(QPointF(std::round(right), std::round(middle - EditTimelineMark::kIconSize / 2.0)), icon);
    right -= kColumnSpacing;
  }
  if (segment.IsSilence) {
    const QFont bold = PixelFont(kTextPixels, true);
    // This reference is used up before the next Text call, which may move the cache's entries.
    const QStaticText& mark = pictures_.Text(QStringLiteral("S"), bold);
    if (right - left >= mark.size().width()) {
      painter.setFont(bold);
      painter.setPen(text_);
      painter.drawStaticText(QPointF(std::round(left), std::round(middle - mark.size().height() / 2)), mark);
      left += mark.size().width() + kColumnSpacing;
    }
  } else if (segment.Thumbnail && right > left) {
    // As high as the row less 8: the block less its padding.
    const QImage& picture = pictures_.Thumbnail(segment.Thumbnail, box.Height - 4, scale);
    if (!picture.isNull()) {
      // A thumbnail wider than the space is cropped on its right, not squeezed.
      const double shownWidth = std::min(picture.deviceIndependentSize().width(), right - left);
      const QPointF at(std::round(left), std::round(middle - picture.deviceIndependentSize().height() / 2));
      // The source rectangle counts the picture's own pixels: 30 shown at scale 1.5 take 45.
      painter.drawImage(at, picture, QRectF(0, 0, std::round(shownWidth * scale), picture.height()));
      left += shownWidth + kColumnSpacing;
    }
  }
  // Below 1 the width would round down to 0 in Text, which stands for no cut, and the whole name
  // would run out of the block.
  if (right - left < 1) return;
  painter.setFont(font);
  painter.setPen(text_);
  const QStaticText& name = pictures_.Text(QString::fromStdString(segment.Name), font, right - left);
  painter.drawStaticText(QPointF(std::round(left), std::round(middle - name.size().height() / 2)), name);
}

}  // namespace pelmorant
