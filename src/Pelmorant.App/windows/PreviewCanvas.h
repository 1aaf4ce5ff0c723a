#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/core/DragHandle.h"
#include "model/core/Task.h"
#include "model/drawing/OverlayDrawing.h"

namespace pelmorant {

class MainViewModel;

// The pointer and key work on the camera preview (the preview frame's canvases, as
// `main.canvas`): the selection box of the selected overlay with its four corner handles, its
// drags and arrow-key nudges, and the strokes drawn on a drawing overlay, with the line of the
// stroke being drawn. Positions are in the preview surface's units, whose size is the picture's on
// screen. Without a view model nothing happens. UI thread only.
class PreviewCanvas final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool boxVisible READ BoxVisible NOTIFY boxChanged)
  // The box on the surface, at least 2 x 2.
  Q_PROPERTY(QRectF box READ Box NOTIFY boxChanged)
  // The overlay's rectangle on the surface: the handles' centres are its corners.
  Q_PROPERTY(QRectF corners READ Corners NOTIFY boxChanged)
  // The stroke being drawn: its line's points, colour and width.
  Q_PROPERTY(QList<QPointF> strokePoints READ StrokePoints NOTIFY strokeChanged)
  Q_PROPERTY(QColor strokeColor READ StrokeColor NOTIFY strokeChanged)
  Q_PROPERTY(double strokeWidth READ StrokeWidth NOTIFY strokeChanged)

 public:
  // The preview surface's size.
  using SurfaceSize = std::function<QSizeF()>;
  // Escape on the preview: ends the drawing in progress; true when there was one.
  using EscapeStopsDrawing = std::function<bool()>;

  PreviewCanvas(QObject* parent, SurfaceSize surface, EscapeStopsDrawing stopDrawing)
      : QObject(parent), surface_(std::move(surface)), stopDrawing_(std::move(stopDrawing)) {}

  void Attach(std::shared_ptr<MainViewModel> viewModel);
  // Whether the Overlays tab shows: the box shows only there.
  void SetOnOverlaysTab(bool shown);
  // Places the box on the selected overlay's rectangle scaled to the surface, or hides it.
  void UpdateSelectionBox();

  bool BoxVisible() const { return boxVisible_; }
  QRectF Box() const { return box_; }
  QRectF Corners() const { return corners_; }
  const QList<QPointF>& StrokePoints() const { return line_; }
  QColor StrokeColor() const { return strokeColor_; }
  double StrokeWidth() const { return strokeWidth_; }
  // The stroke in progress, without repeats (the eraser's too, which draws no line).
  const std::vector<PreviewPoint>& Stroke() const { return stroke_; }

  // A press on the box or a handle whose tag names its DragHandle ("Move", "TopLeft", ... or
  // its number): the left button starts a drag. True when it did (the element then keeps the
  // pointer until it is released or taken away).
  Q_INVOKABLE bool OnDragPressed(const QString& tag, int buttons, double x, double y);
  // Drags by the offset from where the drag began; true while dragging.
  Q_INVOKABLE bool OnDragMoved(double x, double y);
  Q_INVOKABLE void OnDragReleased();
  // The pointer was taken away from the element: the drag ends as on release.
  Q_INVOKABLE void OnDragCaptureLost();
  // A key on the preview frame: Escape ends a drawing, else the arrows nudge the selected overlay
  // (by the large step with Shift); true when the key was used.
  Q_INVOKABLE bool OnPreviewKeyDown(int qtKey, int modifiers);

  // A press on the draw canvas: the left button draws, the right one erases; true when a stroke
  // began (the canvas then keeps the pointer).
  Q_INVOKABLE bool OnDrawPressed(int buttons, double x, double y);
  Q_INVOKABLE bool OnDrawMoved(double x, double y);
  Q_INVOKABLE bool OnDrawReleased(double x, double y);
  Q_INVOKABLE void OnDrawCaptureLost();

  // The stroke's steps: a point unless it repeats the last one, and the stroke handed to the
  // view model, whose line stays until the view model has drawn it or a newer stroke began.
  void AddDrawPoint(PreviewPoint point);
  void FinishDrawStroke();

 signals:
  void boxChanged();
  void strokeChanged();

 private:
  Task<> HandOverAsync(std::shared_ptr<MainViewModel> viewModel, std::vector<PreviewPoint> points, bool erasing,
                       QSizeF surface, std::uint64_t stroke);
  void ClearLine();

  SurfaceSize surface_;
  EscapeStopsDrawing stopDrawing_;
  std::shared_ptr<MainViewModel> viewModel_;
  bool onOverlaysTab_ = false;
  bool boxVisible_ = false;
  QRectF box_;
  QRectF corners_;
  // The drag.
  bool dragging_ = false;
  DragHandle handle_ = DragHandle::Move;
  QPointF dragStart_;
  // The stroke.
  bool drawing_ = false;
  bool erasing_ = false;
  std::uint64_t strokes_ = 0;
  std::vector<PreviewPoint> stroke_;
  QList<QPointF> line_;
  QColor strokeColor_;
  double strokeWidth_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmorant
