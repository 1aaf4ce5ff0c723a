#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Pelmorant.App/windows/photo/CanvasPointer.h"
#include "model/core/DragHandle.h"
#include "model/core/Executor.h"
#include "model/core/Observable.h"
#include "model/core/Task.h"
#include "model/photo/PastedPose.h"
#include "model/photo/PhotoAdjustments.h"
#include "model/photo/PhotoPixels.h"
#include "model/photo/PhotoPoint.h"
#include "model/photo/PhotoRect.h"
#include "model/photo/PhotoState.h"
#include "viewmodels/photo/PinchGesture.h"

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

namespace pelmorant {

class BoundObject;
class KeyboardState;
class MainViewModel;
class PhotoBitmapItem;
class PhotoThumbnails;
struct PhotoStripItem;
class PhotoViewModel;
class PointerLayer;

// The photo editor's canvas (PhotoView.qml): shows the view model's current picture at its scale
// in a viewer that the canvas scrolls itself, lays the crop, the selected layer's frame and
// handles, the group's dashed outlines and the area brush's strokes over it, keeps the overview of
// the whole picture while zoomed in, and turns zoom buttons and keys, the wheel, panning, the
// overview and two-finger pinches into view-model calls. It renders the picture on the view
// model's pool, one render at a time. The markup reads `photo` and `main`, null until attached,
// and calls the handlers below. UI thread only.
class PhotoView final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* photo READ PhotoObject NOTIFY AttachedChanged)
  Q_PROPERTY(QObject* main READ MainObject NOTIFY AttachedChanged)

 public:
  // The space the picture keeps from the viewer's edges, in view units.
  static constexpr double kMargin = 24;

  explicit PhotoView(QObject* parent = nullptr);
  ~PhotoView() override;

  // The loaded layout (PhotoView.qml made with this canvas as its `view`); the canvas finds its
  // elements below it and watches its window's keys.
  void SetRoot(QQuickItem* root);
  QQuickItem* Root() const { return root_; }
  // The element of that objectName below the root, or null.
  QQuickItem* Element(const char* name) const;

  // Attaches both view models (`main` may be null) and lays the canvas out.
  void Attach(std::shared_ptr<PhotoViewModel> photo, std::shared_ptr<MainViewModel> main);
  const std::shared_ptr<PhotoViewModel>& Photo() const { return photo_; }
  QObject* PhotoObject() const;
  QObject* MainObject() const;

  // Lays the canvas out for the current state and renders it when its pixels changed.
  void Update();
  // The picture's scale last taken from the view model (0 before the first Update).
  double Scale() const { return scale_; }
  // The canvas's own guess whether a render runs now.
  bool IsRendering() const { return rendering_; }

  // ---- Zoom, panning, the overview ----

  Q_INVOKABLE void OnZoomInClick();
  Q_INVOKABLE void OnZoomOutClick();
  Q_INVOKABLE void OnZoomFitClick();
  Q_INVOKABLE void OnZoomActualClick();
  Q_INVOKABLE void OnZoomReadoutClick();
  // True when the key was Enter or Escape, which it takes.
  Q_INVOKABLE bool OnZoomEditKeyDown(int key);
  Q_INVOKABLE void OnZoomEditLostFocus();
  void EndZoomEdit(bool commit);
  // Runs the view-model action, then scrolls so that the picture point that was under the anchor
  // (a point in the viewer; its centre without one) stays under it.
  void ZoomAround(const std::function<void(PhotoViewModel&)>& action, std::optional<QPointF> anchor = std::nullopt);
  // The viewer's scroll offsets, and a scroll to offsets kept within its extent.
  QPointF Offsets() const;
  void ScrollTo(double x, double y);
  // Where the picture's top-left corner lies in the viewer.
  QPointF PictureOrigin() const;
  // Whether any drag runs: a tool, crop, layer, group or marquee drag, an area-brush stroke, a
  // pan, an overview drag or a pinch.
  bool Dragging() const;
  void LayoutOverview();
  // Where the selected layer's rotate handle goes, in view units: 24 beyond the middle of its
  // top edge, away from its centre.
  static PhotoPoint RotateHandleAt(const PastedPose& pose, double scale);

  // ---- Input ----

  // Every pointer event of the canvas's input layers: the picture's chain first (over the
  // picture), then the viewer's, which sees events the first one handled as well.
  void Route(PointerLayer& from, CanvasPointer& pointer);
  // Cancels a tool drag (the eraser's previewed erasing as well); false when none ran.
  bool CancelToolDrag();
  // Ends a marquee or a group drag without applying it; false when none ran.
  bool CancelSelectionDrag();
  // Everything in progress on the picture, at the start of a pinch: nothing is pushed.
  void CancelDrags();
  // Whether presses belong to the eyedropper: it is on, its press runs, or a pick ended within
  // the double-click time.
  bool EyedropperOwnsPresses() const;
  // Whether Shift is down now.
  static bool ShiftDown();
  // The touch and pen pointers over the picture.
  bool StylusOverPicture() const { return !styluses_.empty(); }
  // The desktop's double-click time in milliseconds, read once.
  std::int32_t DoubleClickTime() const { return doubleClickMs_; }
  // Whether the item is the ancestor or lies inside it.
  static bool Within(const QQuickItem* item, const QQuickItem* ancestor);

  // ---- Crop, straightening and the layer buttons ----

  Q_INVOKABLE void OnRotateLeftClick();
  Q_INVOKABLE void OnRotateRightClick();
  Q_INVOKABLE void OnFlipHorizontalClick();
  Q_INVOKABLE void OnFlipVerticalClick();
  Q_INVOKABLE void OnAspectChanged(int index);
  Q_INVOKABLE void OnRulerChanged(double value);
  Q_INVOKABLE void OnRulerReleased();
  Q_INVOKABLE void OnRulerDoubleTapped();
  Q_INVOKABLE void OnBringToFrontClick();
  Q_INVOKABLE void OnSendToBackClick();
  Q_INVOKABLE void OnRemovePastedClick();
  Q_INVOKABLE void OnCropToSelectionClick();
  // The tag of an align menu item: a member name or number of the alignments.
  Q_INVOKABLE void OnAlignClick(const QString& tag);
  // Whether the press draws a marquee instead of grabbing the crop.
  static bool MarqueeInsteadOfCrop(const PhotoViewModel* photo, const PhotoState& state,
                                   std::optional<DragHandle> handle);

  // ---- Buttons, the strip, the picker and dropped files ----

  Q_INVOKABLE void OnUndoClick();
  Q_INVOKABLE void OnRedoClick();
  Q_INVOKABLE void OnOpenClick();
  Q_INVOKABLE void OnPasteClick();
  Q_INVOKABLE void OnSnapshotClick();
  Q_INVOKABLE void OnGrabTextClick();
  Q_INVOKABLE void OnRetryAiClick();
  // The strip's current entry changed (by the user: the canvas's own changes are ignored).
  Q_INVOKABLE void OnStripSelectionChanged(int index);
  // The strip entry's Delete: asks, then deletes or removes that picture.
  Q_INVOKABLE void OnDeleteClick(int index);
  // The address of the strip entry's thumbnail; empty for an entry with neither file nor pixels.
  Q_INVOKABLE QString Thumbnail(int index);
  // Whether a drag that offers these formats may drop here: files, not a picture of the editor's own.
  Q_INVOKABLE bool OnDragOver(const QStringList& formats) const;
  // Opens or adds the dropped files; `at` in the canvas's own units. False when refused.
  Q_INVOKABLE bool OnDrop(const QList<QUrl>& urls, const QStringList& formats, QPointF at);

  // ---- Keys, Space and the cursor ----

  // Set by the host on every key down: whether it repeats a key held down.
  void SetKeyRepeat(bool repeat) { keyRepeat_ = repeat; }
  bool KeyRepeat() const { return keyRepeat_; }
  // Told by the host of every Space key it previews, for SpaceDown where the desktop's own key
  // state cannot be read.
  void NoteSpace(bool down) { spaceSeen_ = down; }
  // Whether the space bar is down now.
  bool SpaceDown() const;
  // 0 nothing focused, 1 the canvas or its viewer, 2 a button, 3 a strip entry, 4 anything else.
  int SpaceFocus() const;
  // The canvas is shown with a picture and the focus does not keep Space for itself.
  bool SpaceIsOurs() const;
  void ShowPanCursor(bool spaceHeld);
  // Whether the keyboard focus lies in a popup (a menu, a dialog): its keys are left to it.
  static bool FocusInPopup(const QQuickWindow& window);

 Q_SIGNALS:
  void AttachedChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void OnViewerMoved() { LayoutOverview(); }

 private:
  struct RenderKey {
    PhotoPixels Pixels;
    std::shared_ptr<const PhotoLayers> Pasted;
    std::int32_t Turns = 0;
    std::int32_t Angle = 0;
    bool Mirrored = false;
    PhotoAdjustments Adjustments;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const RenderKey&, const RenderKey&) = default;
  };
  struct RenderJob {
    RenderKey Key;
    PhotoStatePtr State;
    double CanvasWidth = 0;
    double CanvasHeight = 0;
  };
  enum class Cursor { None, Hand, SizeAll };
  // A hit on the selected layer's handles.
  struct HandleHit {
    bool Rotate = false;
    bool Resize = false;
    PastedHandle Corner = PastedHandle::TopLeft;
    QPointF From;
    PastedPose Pose;
  };

  void OnPhotoChanged(std::string_view name);
  void OnScreenChanged();
  double RootScale() const;

  // Layout of the layers.
  static void Place(QQuickItem* element, double left, double top, std::optional<double> width = std::nullopt,
                    std::optional<double> height = std::nullopt);
  void LayoutViewer();
  void LayoutCrop(const PhotoRect& crop, double width, double height);
  void LayoutPasted();
  void LayoutGroup();
  void LayoutStrokes();
  void ShowAiProgress();

  // Rendering.
  void RenderPicture();
  // The next render's inputs; none when there is nothing to render.
  std::optional<RenderJob> NextRender();
  void ShowBitmap(const QImage& bitmap, const RenderKey& key);
  static Task<> RenderRunAsync(QPointer<PhotoView> view, std::shared_ptr<IExecutor> ui,
                               std::shared_ptr<IExecutor> pool);

  // Zoom, panning, the overview and pinching.
  QPointF InViewer(const CanvasPointer& pointer) const;
  QPointF InItem(const QQuickItem* item, const CanvasPointer& pointer) const;
  // The input layer on top under the pointer: the overview, the picture where the viewer shows
  // it, else the viewer.
  const char* WheelLayerAt(const CanvasPointer& pointer) const;
  bool WheelZoom(CanvasPointer& pointer);
  void OnViewerWheel(CanvasPointer& pointer);
  bool IsPanPress(const CanvasPointer& pointer) const;
  void OnPanPressed(PointerLayer& from, CanvasPointer& pointer);
  void OnPanMoved(CanvasPointer& pointer);
  void OnPanReleased(PointerLayer& from, CanvasPointer& pointer);
  void OnPanCaptureLost();
  void EndPan();
  void HideOverview();
  void SetRoom(double x, double y);
  void OnOverviewPressed(PointerLayer& from, CanvasPointer& pointer);
  void OnOverviewMoved(CanvasPointer& pointer);
  void OnOverviewReleased(PointerLayer& from, CanvasPointer& pointer);
  void OnOverviewCaptureLost();
  void OnOverviewWheel(CanvasPointer& pointer);
  bool PressTouch(CanvasPointer& pointer);
  bool MoveTouch(CanvasPointer& pointer);
  void LiftTouch(CanvasPointer& pointer);
  void RememberTouchPlacement(const CanvasPointer& pointer, const PhotoStatePtr& before);

  // The picture's chain and its tools. Positions are in the picture's view units.
  QPointF InPicture(const CanvasPointer& pointer) const;
  void OnCropPressed(CanvasPointer& pointer);
  void OnCropMoved(CanvasPointer& pointer);
  void OnCropReleased(CanvasPointer& pointer, bool commit);
  bool OnCropWheel(CanvasPointer& pointer);
  void OnCropDoubleTapped(CanvasPointer& pointer);
  void UpdateStylusHold(const CanvasPointer& pointer);
  bool PressTool(QPointF p);
  void StartToolDrag(QPointF p);
  bool MoveTool(QPointF p);
  void EndTool(bool commit, QPointF p);
  void LayoutToolDrag(QPointF p, bool shift);
  void LayoutStrokePreview(QPointF p, bool shift);
  void LayoutShapePreview(QQuickItem* preview, QPointF p, bool shift);
  void HideToolDrag();
  void StylePreviews();
  void OnShiftKey(bool down);
  bool PressBrush(QPointF p);
  bool MoveBrush(QPointF p);
  bool PressEyedropper(PointerLayer& from, CanvasPointer& pointer);
  bool ReleaseEyedropper(CanvasPointer& pointer);
  // Pushes the view model's previewed state, when it shows one.
  void PushPreview();

  // Selection, the marquee, the layer handles and the crop drag.
  bool PressSelection(QPointF p, bool ctrl);
  void StartMarquee(QPointF p, bool adding);
  bool MoveSelection(QPointF p);
  void LayoutMarquee();
  void EndSelection(bool commit);
  bool PressPasted(QPointF p);
  bool PressSelectedHandle(QPointF p);
  std::optional<HandleHit> SelectedHandleDrag(QPointF p) const;
  void StartLayerDrag(const HandleHit& hit);
  void StartLayerMove(QPointF p);
  bool MoveLayer(QPointF p);
  bool PressCrop(QPointF p);
  bool MoveCrop(QPointF p);
  void EndCropDrag();

  // Keys.
  bool KeysAreOurs() const;
  // The focus takes typed text; Ctrl, Alt, Shift or Super is down; letters belong to the focus or
  // an open menu.
  bool Typing() const;
  static bool ModifierDown();
  bool LettersAreTheirs() const;
  // Whether a popup other than a tool tip (only a modal one, with the flag) is open in the window.
  static bool OpenPopup(const QQuickWindow& window, bool modalOnly);
  bool OnZoomKey(QKeyEvent& event);
  bool OnEditKey(QKeyEvent& event);
  bool OnDeleteKey();
  bool OnEscapeKey();
  bool OnToolLetter(QKeyEvent& event);

  // Commands.
  static Task<> Awaited(Task<bool> task);
  static Task<> OpenAsync(std::shared_ptr<PhotoViewModel> photo, QPointer<QQuickWindow> window);
  static Task<> DeleteAsync(std::shared_ptr<PhotoViewModel> photo, QPointer<QQuickWindow> window,
                            std::shared_ptr<PhotoStripItem> item);
  static Task<> DropAsync(std::shared_ptr<PhotoViewModel> photo, QList<QUrl> urls, bool onPicture);
  void SyncStrip();
  std::shared_ptr<PhotoStripItem> StripItemAt(int index) const;

  std::shared_ptr<PhotoViewModel> photo_;
  std::shared_ptr<MainViewModel> main_;
  BoundObject* photoObject_ = nullptr;
  BoundObject* mainObject_ = nullptr;
  SubscriptionToken photoToken_ = 0;
  QQuickItem* root_ = nullptr;
  // The named elements found so far (null for a name the layout lacks).
  mutable std::unordered_map<std::string, QPointer<QQuickItem>> elements_;
  QPointer<QQuickWindow> window_;
  QQuickItem* stage_ = nullptr;
  QQuickItem* viewer_ = nullptr;
  QQuickItem* host_ = nullptr;
  PhotoBitmapItem* picture_ = nullptr;
  PhotoBitmapItem* overviewPicture_ = nullptr;
  PhotoThumbnails* thumbnails_ = nullptr;
  QQuickItem* cropLayer_ = nullptr;
  QQuickItem* marqueeItem_ = nullptr;
  QQuickItem* blurPreview_ = nullptr;
  QQuickItem* calloutPreview_ = nullptr;
  QQuickItem* strokePreview_ = nullptr;
  QQuickItem* rectanglePreview_ = nullptr;
  QQuickItem* ellipsePreview_ = nullptr;

  double scale_ = 0;
  double roomX_ = 0;
  double roomY_ = 0;
  bool fitting_ = false;
  bool rendering_ = false;
  bool renderAgain_ = false;
  std::optional<RenderKey> shownKey_;

  // Panning: the offsets and the pointer's place in the viewer at the press.
  bool panning_ = false;
  QPointF panOffsets_;
  QPointF panFrom_;
  // The overview drag: the offsets after the first centring and the press in the overview.
  bool overviewDragging_ = false;
  QPointF overviewOffsets_;
  QPointF overviewFrom_;
  // Pinching: the touches down, the scale at the start and the picture point under its centre.
  PinchGesture pinch_;
  std::vector<std::int32_t> touches_;
  bool pinching_ = false;
  double pinchScale_ = 0;
  QPointF pinchPoint_;
  // The wheel delta not yet used for zoom steps.
  std::int32_t wheelRest_ = 0;
  // A number or text mark placed by a touch, which a second finger takes back: the state its
  // placement pushed and the touch.
  PhotoStatePtr placed_;
  std::optional<std::int32_t> placementTouch_;

  // The tool drag: its start (the eraser's last point), whether the stroke preview shows a
  // straight line, and the stroke's points in picture pixels.
  bool toolDragging_ = false;
  QPointF toolFrom_;
  bool straightPreview_ = false;
  std::vector<PhotoPoint> strokePoints_;
  QVariantList previewPoints_;
  bool brushing_ = false;
  // The eyedropper's press and the time (ms of the steady clock) until which presses stay its.
  std::optional<std::int32_t> eyedropperPress_;
  std::int64_t eyedropperUntil_ = 0;
  std::int32_t doubleClickMs_ = 400;
  // Touch and pen pointers over the picture.
  std::vector<std::int32_t> styluses_;
  // The wheel delta over the selected mark not yet used for size steps.
  std::int32_t markWheelRest_ = 0;

  // The marquee, in the picture's view units.
  bool marquee_ = false;
  bool marqueeAdding_ = false;
  QPointF marqueeStart_;
  QPointF marqueeEnd_;
  // The group drag.
  bool groupDragging_ = false;
  bool groupMoved_ = false;
  QPointF groupFrom_;
  // The layer drag: a move, a resize by a corner or a turn about the centre.
  std::optional<HandleHit> layerDrag_;
  // The crop drag.
  bool cropDragging_ = false;
  DragHandle cropHandle_ = DragHandle::Move;
  QPointF cropFrom_;
  PhotoRect cropAtPress_;
  // Set while the canvas itself moves the ruler or the strip's current entry.
  bool rulerGuard_ = false;
  bool stripGuard_ = false;

  bool keyRepeat_ = false;
  bool spaceSeen_ = false;
  std::unique_ptr<KeyboardState> keyboard_;
  Cursor cursor_ = Cursor::None;
  bool cross_ = false;
};

}  // namespace pelmorant
