#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <string_view>

#include "model/core/DragHandle.h"
#include "model/core/PixelRect.h"
#include "model/core/Points.h"

namespace pelmorant {

class MainViewModel;

// The two frames over the video preview (as `main.editFrames`): the frame of the selected upper
// picture, dragged to move it or by a corner to size it, and the Blur area drawn while that tool
// is on; also their number boxes on the side page and the Blur area's buttons. Positions are in
// the preview layer's units (the preview's own size): the frames sit on the letterboxed picture.
// While a drag lasts the view model's notices leave its frame alone; a release hands the result
// over as one change. Without a view model, or before the layer has a size, both frames hide and
// presses are not taken. UI thread only.
class EditPreviewFrames final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool overlayVisible READ OverlayVisible NOTIFY overlayChanged)
  Q_PROPERTY(QRectF overlayBox READ OverlayBox NOTIFY overlayChanged)
  Q_PROPERTY(bool blurVisible READ BlurVisible NOTIFY blurChanged)
  Q_PROPERTY(QRectF blurBox READ BlurBox NOTIFY blurChanged)
  // What the Blur area's boxes show: left, top, width and height (NaN, an empty box, for none).
  Q_PROPERTY(QList<double> blurValues READ BlurValues NOTIFY blurChanged)
  // What the placement boxes show: opacity (percent), left, top, width and height of the selected
  // upper picture; 100, 0, 0, 1 and 1 without one.
  Q_PROPERTY(QList<double> overlayValues READ OverlayValues NOTIFY overlayValuesChanged)

 public:
  explicit EditPreviewFrames(QObject* parent) : QObject(parent) {}

  void Attach(std::shared_ptr<MainViewModel> viewModel);
  void OnViewModelChanged(std::string_view name);

  bool OverlayVisible() const { return overlayVisible_; }
  QRectF OverlayBox() const { return overlayBox_; }
  bool BlurVisible() const { return blurVisible_; }
  QRectF BlurBox() const { return blurBox_; }
  QList<double> BlurValues() const { return blurValues_; }
  QList<double> OverlayValues() const;

  // The preview layer's size: both frames are placed again.
  Q_INVOKABLE void OnHostSizeChanged(double width, double height);

  // A press on the picture's frame: true when a drag began (the frame then keeps the pointer).
  Q_INVOKABLE bool OnEditOverlayPressed(double x, double y);
  Q_INVOKABLE void OnEditOverlayMoved(double x, double y);
  // The drag ends: the picture takes the dragged rectangle.
  Q_INVOKABLE void OnEditOverlayReleased();
  // The pointer was taken away: the drag ends and nothing changes.
  Q_INVOKABLE void OnEditOverlayCaptureLost();

  // A press on the blur layer: true when drawing began.
  Q_INVOKABLE bool OnEditBlurPressed(double x, double y);
  Q_INVOKABLE void OnEditBlurMoved(double x, double y);
  // Drawing ends: the Blur area takes the drawn rectangle.
  Q_INVOKABLE void OnEditBlurReleased(double x, double y);
  Q_INVOKABLE void OnEditBlurCaptureLost();

  // The user changed Blur area box `side` (0 left, 1 top, 2 width, 3 height) to `value`.
  Q_INVOKABLE void OnEditBlurBoxChanged(int side, double value);
  // The user changed placement box `box` (0 opacity, 1 left, 2 top, 3 width, 4 height).
  Q_INVOKABLE void OnEditOverlayBoxChanged(int box, double value);

  Q_INVOKABLE void OnEditBlurAreaClick() const;
  Q_INVOKABLE void OnEditBlurApplyClick() const;
  // Turns the tool off and forgets the rectangle.
  Q_INVOKABLE void OnEditBlurCancelAreaClick() const;
  // Cancels the running blur.
  Q_INVOKABLE void OnEditBlurCancelClick() const;

 signals:
  void overlayChanged();
  void blurChanged();
  void overlayValuesChanged();

 private:
  // The picture's frame on `rect` (else the selected picture's place), or hidden.
  void PositionEditOverlayFrame(const std::optional<PixelRect>& rect);
  // The Blur area's box and number boxes on `rect`; the box hides without one.
  void ShowEditBlurRect(const std::optional<PixelRect>& rect);
  void ShowViewModelBlurRect();
  PixelRect BlurDragTo(double x, double y) const;

  std::shared_ptr<MainViewModel> viewModel_;
  double hostWidth_ = 0;
  double hostHeight_ = 0;
  bool overlayVisible_ = false;
  QRectF overlayBox_;
  bool blurVisible_ = false;
  QRectF blurBox_;
  QList<double> blurValues_;
  // The picture's drag.
  bool dragging_ = false;
  DragHandle handle_ = DragHandle::Move;
  QPointF dragStart_;
  PixelRect startRect_;
  PixelRect currentRect_;
  // Where the Blur area's drawing began, in frame pixels, while it lasts.
  std::optional<PointF> blurStart_;
};

}  // namespace pelmorant
