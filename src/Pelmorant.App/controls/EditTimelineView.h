#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/EditTimelinePictures.h"
#include "model/core/ObservableList.h"
#include "model/core/Task.h"
#include "viewmodels/edit/EditDropTarget.h"
#include "viewmodels/edit/EditFootageItem.h"
#include "viewmodels/edit/EditTimelineLayout.h"
#include "viewmodels/edit/EditTimelineRowPlace.h"

namespace pelmorant {

class BoundListModel;
class EditTimelineMark;
class EditTimelineSweep;
class MainViewModel;

// The video editor's timeline (EditTimeline.qml): the ruler, a row per track with its segment
// blocks, the new-track strip, the playhead and the ghosts of a drag, drawn from the main view
// model's track rows and timeline view in one painter pass; pointer, wheel, keys and dropped
// Footage edit it through the view model. The playhead and the ghosts are small children moved
// without repainting the canvas; the rows' buttons are the markup's, placed from `rowPlaces`.
// UI thread only.
class EditTimelineView : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // The skin's colours the drawing uses.
  Q_PROPERTY(QColor surface2Color READ Surface2Color WRITE SetSurface2 NOTIFY colorsChanged)
  Q_PROPERTY(QColor mutedColor READ MutedColor WRITE SetMuted NOTIFY colorsChanged)
  Q_PROPERTY(QColor textColor READ TextColor WRITE SetText NOTIFY colorsChanged)
  Q_PROPERTY(QColor backgroundColor READ BackgroundColor WRITE SetBackground NOTIFY colorsChanged)
  Q_PROPERTY(QColor borderColor READ BorderColor WRITE SetBorder NOTIFY colorsChanged)
  Q_PROPERTY(QColor accentColor READ AccentColor WRITE SetAccent NOTIFY colorsChanged)
  // The footage row the user drags now (a row object of the footage list), or null.
  Q_PROPERTY(QObject* DraggedFootage READ DraggedFootageObject WRITE SetDraggedFootage NOTIFY DraggedFootageChanged)
  // Where each row lies as last drawn, keyed by track id: the buttons follow it.
  Q_PROPERTY(QObject* rowPlaces READ RowPlacesModel CONSTANT)
  Q_PROPERTY(QString helpText READ HelpText CONSTANT)
  // The new-track strip's top as last drawn.
  Q_PROPERTY(double stripTop READ StripTop NOTIFY stripTopChanged)
  // The drag caption at the pointer over a Footage drag: "Place here" or "Cannot place here".
  Q_PROPERTY(QString dropCaption READ DropCaption NOTIFY dropCaptionChanged)
  Q_PROPERTY(QPointF dropPoint READ DropPoint NOTIFY dropCaptionChanged)
  // The tool tip of the block under the pointer, empty over anything else.
  Q_PROPERTY(QString toolTipText READ ToolTipText NOTIFY toolTipChanged)
  Q_PROPERTY(QPointF toolTipPoint READ ToolTipPoint NOTIFY toolTipChanged)
  // The item whose accessible name carries the announcements.
  Q_PROPERTY(QQuickItem* announcer READ Announcer WRITE SetAnnouncer)

 public:
  static const char* const kHelpText;

  explicit EditTimelineView(QQuickItem* parent = nullptr);
  ~EditTimelineView() override;

  // Binds the view to `viewModel` (held weakly) and draws; a later Attach replaces it.
  void Attach(const std::shared_ptr<MainViewModel>& viewModel);

  // ---- Drawing ----
  void QueueRedraw();
  void Redraw();
  void PlacePlayhead();
  void ShowGhosts(const EditDropTarget& target);
  void ClearGhosts();
  double XOf(TimeSpan time) const;
  TimeSpan TimeAt(double x) const;
  // The row under y; none above, between and below the rows.
  std::shared_ptr<const EditTrackItem> TrackAt(double y) const;
  const EditTimelineLayout& Layout() const { return layout_; }
  const std::vector<EditTimelineMark*>& Ghosts() const { return ghosts_; }
  EditTimelineMark& Playhead() const { return *playhead_; }
  // How often the canvas was painted.
  int PaintCount() const { return paints_; }
  // How many notices of the view model and of its track rows reached the view.
  int NoticeCount() const { return notices_; }
  const EditTimelinePictures& Pictures() const { return pictures_; }
  void paint(QPainter* painter) override;

  // ---- Commands of the editor's toolbar ----
  Q_INVOKABLE void SplitAtPlayhead();
  Q_INVOKABLE void JoinSelection();
  Q_INVOKABLE void DeleteSelection();
  Q_INVOKABLE void LinkSelection();
  Q_INVOKABLE void UnlinkSelection();
  Q_INVOKABLE void RemoveSilences();
  // The row buttons and the strip's buttons.
  Q_INVOKABLE void OnMuteClick(const QString& trackId);
  Q_INVOKABLE void OnRemoveTrackClick(const QString& trackId);
  Q_INVOKABLE void OnAddTrackClick(bool audio);

  // ---- Footage dragged over the canvas (the markup's drop area forwards them) ----
  // True when the Footage may be placed at the point.
  Q_INVOKABLE bool OnFootageDragOver(double x, double y);
  Q_INVOKABLE void OnFootageDragLeave();
  // True when it was placed.
  Q_INVOKABLE bool OnFootageDrop(double x, double y);

  // Speaks `text` to assistive technology; the latest wins.
  void Announce(const std::string& text);
  QQuickItem* Announcer() const { return announcer_; }
  void SetAnnouncer(QQuickItem* announcer) { announcer_ = announcer; }

  QObject* DraggedFootageObject() const { return draggedFootage_; }
  void SetDraggedFootage(QObject* footage);
  std::shared_ptr<EditFootageItem> DraggedFootageItem() const;
  QObject* RowPlacesModel() const;
  static QString HelpText() { return QString::fromUtf8(kHelpText); }
  double StripTop() const { return stripTop_; }
  const QString& DropCaption() const { return dropCaption_; }
  QPointF DropPoint() const { return dropPoint_; }
  const QString& ToolTipText() const { return toolTip_; }
  QPointF ToolTipPoint() const { return toolTipPoint_; }

 Q_SIGNALS:
  void colorsChanged();
  void stripTopChanged();
  void DraggedFootageChanged();
  void dropCaptionChanged();
  void toolTipChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void updatePolish() override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const QColor& Surface2Color() const { return surface2_; }
  const QColor& MutedColor() const { return muted_; }
  const QColor& TextColor() const { return text_; }
  const QColor& BackgroundColor() const { return background_; }
  const QColor& BorderColor() const { return border_; }
  const QColor& AccentColor() const { return accent_; }
  void SetSurface2(const QColor& c) { SetColor(surface2_, c); }
  void SetMuted(const QColor& c) { SetColor(muted_, c); }
  void SetText(const QColor& c) { SetColor(text_, c); }
  void SetBackground(const QColor& c) { SetColor(background_, c); }
  void SetBorder(const QColor& c) { SetColor(border_, c); }
  void SetAccent(const QColor& c) { SetColor(accent_, c); }
  void SetColor(QColor& field, const QColor& colour);

  void Unsubscribe();
  void OnViewModelChanged(std::string_view name);
  EditTimelineScale Scale(const MainViewModel& viewModel) const;
  void PublishRowPlaces();
  void PlaceGhosts();

  // Painting.
  void PaintRuler(QPainter& painter);
  void PaintRow(QPainter& painter, const TimelineRow& row);
  void PaintBlock(QPainter& painter, const TimelineBlock& block);

  // Gestures.
  void OnPressed(QMouseEvent& event, MainViewModel& viewModel);
  std::string MoveTrack(const EditSegmentDrag& drag, double y) const;
  void ShowHoverCursor(TimelinePoint p);
  bool AltDown() const;
  // Keys: true when the key is one of the timeline's for these modifiers.
  bool IsTimelineKey(const QKeyEvent& event) const;
  bool OnKey(const QKeyEvent& event, MainViewModel& viewModel);
  void AnnounceMessage(const std::optional<std::string>& message);
  void SetDropCaption(const QString& caption, QPointF point);
  void UpdateToolTip(TimelinePoint p);
  // Where dragged Footage would go at a point: none without Footage or a view model, or on the ruler.
  struct FootageDrop {
    std::shared_ptr<MainViewModel> ViewModel;
    std::shared_ptr<EditFootageItem> Footage;
    std::optional<std::string> TrackId;
    TimeSpan Start{};
    TimeSpan Snap{};
  };
  std::optional<FootageDrop> FootageDropAt(double x, double y) const;
  // The Flickable the timeline scrolls in, or null.
  QQuickItem* ScrollViewer() const;
  std::shared_ptr<const EditTrackItem> TrackById(const QString& trackId) const;

  static Task<> RemoveTrackAsync(QPointer<EditTimelineView> view, std::shared_ptr<MainViewModel> viewModel,
                                 std::shared_ptr<const EditTrackItem> track);
  static Task<> RemoveSilencesAsync(QPointer<EditTimelineView> view, std::shared_ptr<MainViewModel> viewModel);

  std::weak_ptr<MainViewModel> viewModel_;
  SubscriptionToken propertyToken_ = 0;
  SubscriptionToken tracksToken_ = 0;
  std::shared_ptr<ObservableListBase> tracksList_;

  EditTimelineScale scale_;
  EditTimelineLayout layout_;
  std::shared_ptr<ObservableList<std::shared_ptr<EditTimelineRowPlace>>> rowPlaces_;
  BoundListModel* rowModel_ = nullptr;
  EditTimelineMark* playhead_ = nullptr;
  EditTimelineSweep* sweep_ = nullptr;
  // The playhead's box in the last frame; empty while it was hidden.
  QRectF drawnPlayhead_;
  std::vector<EditTimelineMark*> ghosts_;
  std::optional<EditDropTarget> ghostTarget_;
  double stripTop_ = EditTimelineMetrics::kRulerHeight;
  bool redrawQueued_ = false;
  int paints_ = 0;
  int notices_ = 0;
  EditTimelinePictures pictures_;

  std::optional<EditSegmentDrag> segmentDrag_;
  std::optional<EditEdgeDrag> edgeDrag_;
  bool scrubbing_ = false;
  bool sizingCursor_ = false;

  QColor surface2_{0xF3, 0xF5, 0xF9};
  QColor muted_{0x5A, 0x60, 0x70};
  QColor text_{0x15, 0x17, 0x1C};
  QColor background_{0xEE, 0xF0, 0xF5};
  QColor border_{0xE1, 0xE4, 0xEB};
  QColor accent_{0x2F, 0x6B, 0xEB};

  QPointer<QObject> draggedFootage_;
  QString dropCaption_;
  QPointF dropPoint_;
  QString toolTip_;
  QPointF toolTipPoint_;
  QPointer<QQuickItem> announcer_;
  QString announcement_;
};

}  // namespace pelmorant
