// The photo canvas's core: attaching, the stage and the layers laid over the picture, and the
// render of the picture into the bitmap that the picture and the overview show.
#include "Pelmorant.App/windows/photo/PhotoView.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>
#include <QVariantList>
#include <QVariantMap>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <exception>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/PhotoBitmap.h"
#include "Pelmorant.App/controls/PhotoBitmapItem.h"
#include "Pelmorant.App/windows/photo/PhotoThumbnails.h"
#include "model/core/BindValue.h"
#include "model/core/RunOffThread.h"
#include "model/photo/PastedPose.h"
#include "model/photo/PhotoRender.h"
#include "platform/hotkeys/KeyboardState.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// A magnified render has at most about this many pixels; deeper zoom stretches it.
constexpr double kPhotoViewSharpPixels = 6'000'000;
// Qt Quick Shapes draw nothing for a path of one point: a one-point stroke gets a second point
// this far away (in view units), so that its round caps show a dot.
constexpr double kPhotoViewDotStep = 0.01;

}  // namespace

PhotoView::PhotoView(QObject* parent) : QObject(parent) {
  if (const QStyleHints* hints = QGuiApplication::styleHints()) doubleClickMs_ = hints->mouseDoubleClickInterval();
  // Both are made once as children of the canvas; Attach changes only what they are bound to, so
  // the markup can keep the same objects.
  photoObject_ = new BoundObject(this);
  mainObject_ = new BoundObject(this);
}

PhotoView::~PhotoView() {
  if (photo_) photo_->UnsubscribePropertyChanged(photoToken_);
  if (window_) window_->removeEventFilter(this);
}

void PhotoView::SetRoot(QQuickItem* root) {
  root_ = root;
  // The cache holds items of the previous root, and misses too, so it is emptied before the first
  // Element call for the new one.
  elements_.clear();
  stage_ = Element("Stage");
  viewer_ = Element("Viewer");
  host_ = Element("PictureHost");
  picture_ = qobject_cast<PhotoBitmapItem*>(Element("PictureImage"));
  overviewPicture_ = qobject_cast<PhotoBitmapItem*>(Element("OverviewPicture"));
  if (QQmlEngine* engine = root ? qmlEngine(root) : nullptr) {
    const QString name = QString::fromLatin1(PhotoThumbnails::kName);
    // The engine takes ownership of the provider. A further canvas on the same engine finds it
    // there and shares it, along with the pixels stored in it.
    if (!engine->imageProvider(name)) engine->addImageProvider(name, new PhotoThumbnails());
    thumbnails_ = dynamic_cast<PhotoThumbnails*>(engine->imageProvider(name));
  }
  cropLayer_ = Element("CropLayer");
  marqueeItem_ = Element("Marquee");
  blurPreview_ = Element("BlurPreview");
  calloutPreview_ = Element("CalloutPreview");
  strokePreview_ = Element("StrokePreview");
  rectanglePreview_ = Element("RectanglePreview");
  ellipsePreview_ = Element("EllipsePreview");
  if (host_) host_->setVisible(false);
  if (stage_) {
    connect(stage_, &QQuickItem::widthChanged, this, &PhotoView::Update);
    connect(stage_, &QQuickItem::heightChanged, this, &PhotoView::Update);
  }
  if (viewer_) {
    // The viewer is known here only as a QQuickItem, which has no contentX or contentY signals, so
    // they are connected by name. A misspelt name shows up only at run time.
    for (const char* signal :
         {SIGNAL(contentXChanged()), SIGNAL(contentYChanged()), SIGNAL(widthChanged()), SIGNAL(heightChanged())}) {
      connect(viewer_, signal, this, SLOT(OnViewerMoved()));
    }
  }
  // An item not yet in a window gives null: then there is no event filter and no screen to follow,
  // and RootScale stays at 1.
  window_ = root ? root->window() : nullptr;
  if (window_) {
    window_->installEventFilter(this);
    connect(window_, &QWindow::screenChanged, this, &PhotoView::OnScreenChanged);
  }
  if (QGuiApplication::platformName() == QLatin1String("xcb")) keyboard_ = KeyboardState::Open();
}

// The layout's named elements are made once with it, so each is looked up once: a search of the
// whole tree on every layout pass costs a zoom step more than drawing it.
QQuickItem* PhotoView::Element(const char* name) const {
  if (!root_) return nullptr;
  const auto found = elements_.find(name);
  if (found != elements_.end()) return found->second;
  QQuickItem* item =
      root_->objectName() == QLatin1String(name) ? root_ : root_->findChild<QQuickItem*>(QString::fromLatin1(name));
  // A miss is stored as well, so an element created after its first lookup is not found until
  // SetRoot runs again.
  elements_.emplace(name, item);
  return item;
}

QObject* PhotoView::PhotoObject() const { return photo_ ? photoObject_ : nullptr; }

QObject* PhotoView::MainObject() const { return main_ ? mainObject_ : nullptr; }

void PhotoView::Attach(std::shared_ptr<PhotoViewModel> photo, std::shared_ptr<MainViewModel> main) {
  // Has to come before photo_ is replaced, since the token belongs to the old view model.
  if (photo_) photo_->UnsubscribePropertyChanged(photoToken_);
  photo_ = std::move(photo);
  main_ = std::move(main);
  photoObject_->SetSource(photo_ ? std::get<BindObject>(ToBindValue(photo_)) : BindObject{});
  mainObject_->SetSource(main_ ? std::get<BindObject>(ToBindValue(main_)) : BindObject{});
  if (photo_) {
    // The change handler holds the canvas weakly: a notice after it went does nothing.
    const QPointer<PhotoView> self(this);
    photoToken_ = photo_->SubscribePropertyChanged([self](Observable&, const PropertyChangedEventArgs& args) {
      if (self) self->OnPhotoChanged(args.PropertyName);
    });
    photoObject_->Update();
  }
  if (main_) mainObject_->Update();
  // Announced only after the bound objects have their sources and first values, so markup that
  // reads them in answer finds them filled. The calls below then bring the canvas up to date, as
  // the subscription reports only later changes.
  Q_EMIT AttachedChanged();
  ShowAiProgress();
  Update();
  SyncStrip();
}

// Runs the narrowest layout that covers the changed property; a full Update, with its render
// check, is kept for the picture and the scale.
void PhotoView::OnPhotoChanged(std::string_view name) {
  if (name == "Current") {
    Update();
  } else if (name == "Scale") {
    // Update itself sets the display and fit scales, which can change Scale. Without this check
    // that notice would start a second Update inside the first.
    if (!fitting_) Update();
  } else if (name == "SelectedPastedPose") {
    LayoutPasted();
  } else if (name == "AreaStrokes") {
    LayoutStrokes();
  } else if (name == "AiProgress") {
    ShowAiProgress();
  } else if (name == "IsEyedropperOn") {
    ShowPanCursor(SpaceDown());
  } else if (name == "SelectedItem" || name == "Strip") {
    SyncStrip();
  }
}

void PhotoView::OnScreenChanged() {
  if (photo_ && RootScale() != photo_->DisplayScale()) Update();
}

// The scale of the window's screen: a window follows its screen's ratio, though on the offscreen
// platform only the screen reports it.
double PhotoView::RootScale() const {
  if (!window_) return 1.0;
  return window_->screen() ? window_->screen()->devicePixelRatio() : window_->effectiveDevicePixelRatio();
}

// ---- Layout ----

void PhotoView::Place(QQuickItem* element, double left, double top, std::optional<double> width,
                      std::optional<double> height) {
  if (!element) return;
  element->setPosition(QPointF(left, top));
  if (width) element->setWidth(std::max(0.0, *width));
  if (height) element->setHeight(std::max(0.0, *height));
}

// Order matters: the scales are set first, then scale_ is read back, then the host is sized,
// because the layouts below and the render all work from scale_ and the host's size.
void PhotoView::Update() {
  if (!photo_ || !root_) return;
  const PhotoStatePtr state = photo_->Current();
  if (!state) {
    if (host_) host_->setVisible(false);
    if (picture_) picture_->SetPicture(QImage());
    if (overviewPicture_) overviewPicture_->SetPicture(QImage());
    LayoutPasted();
    LayoutOverview();
    // The bitmaps were just emptied, so the key must go too; otherwise NextRender would take the
    // same picture, shown again, for already drawn.
    shownKey_.reset();
    return;
  }
  if (host_) host_->setVisible(true);
  const PhotoSize canvas = state->Frame.CanvasSize();
  // Leaves 25 units on each side. An 850 x 650 stage with a 1600 x 1200 canvas gives min(800 /
  // 1600, 600 / 1200) = 0.5. The floor of 1 keeps the fit scale positive while the stage has no
  // size yet.
  const double fitWidth = std::max(1.0, (stage_ ? stage_->width() : 0) - 50);
  const double fitHeight = std::max(1.0, (stage_ ? stage_->height() : 0) - 50);
  fitting_ = true;
  photo_->SetDisplayScale(RootScale());
  photo_->SetFitScale(std::min(fitWidth / canvas.Width, fitHeight / canvas.Height));
  fitting_ = false;
  scale_ = photo_->Scale();
  if (host_) {
    host_->setWidth(canvas.Width * scale_);
    host_->setHeight(canvas.Height * scale_);
  }
  LayoutViewer();
  LayoutCrop(state->Frame.Crop, canvas.Width * scale_, canvas.Height * scale_);
  LayoutPasted();
  LayoutStrokes();
  LayoutOverview();
  if (QQuickItem* ruler = Element("Ruler")) {
    if (ruler->property("value").toDouble() != state->Frame.Angle) {
      // The canvas's own move of the ruler previews nothing.
      rulerGuard_ = true;
      ruler->setProperty("value", state->Frame.Angle);
      rulerGuard_ = false;
    }
  }
  RenderPicture();
}

// The viewer's extent is the picture with its margins and the overview's room; a picture smaller
// than the viewer sits in its middle.
void PhotoView::LayoutViewer() {
  if (!viewer_ || !host_) return;
  const double extentWidth = 2 * kMargin + roomX_ + host_->width();
  const double extentHeight = 2 * kMargin + roomY_ + host_->height();
  viewer_->setProperty("contentWidth", extentWidth);
  viewer_->setProperty("contentHeight", extentHeight);
  // With a viewer 1000 wide and an extent of 600, the host starts 200 beyond the margin; with an
  // extent wider than the viewer, it starts at the margin itself.
  host_->setPosition(QPointF(kMargin + std::max(0.0, (viewer_->width() - extentWidth) / 2),
                             kMargin + std::max(0.0, (viewer_->height() - extentHeight) / 2)));
  const QPointF offsets = Offsets();
  ScrollTo(offsets.x(), offsets.y());
}

// The crop is in picture units, while `a` and `b` are the canvas size already scaled. With a
// canvas of 800 x 600 and a crop at (100, 50) of 400 x 300, at scale 1, the top shade is 50 high,
// the bottom one 250, the left one 100 wide and the right one 300. The side shades span only the
// crop's rows, so no spot is covered twice.
void PhotoView::LayoutCrop(const PhotoRect& crop, double a, double b) {
  const double s = scale_;
  const double x = crop.X * s, y = crop.Y * s, w = crop.Width * s, h = crop.Height * s;
  Place(Element("ShadeTop"), 0, 0, a, y);
  Place(Element("ShadeBottom"), 0, y + h, a, b - (y + h));
  Place(Element("ShadeLeft"), 0, y, x, h);
  Place(Element("ShadeRight"), x + w, y, a - (x + w), h);
  Place(Element("CropFrame"), x, y, w, h);
  QQuickItem* corner = Element("CropHandleTopLeft");
  // Half a handle, to centre each one on its corner. The top left handle is measured for all four,
  // so they have to be squares of one size.
  const double e = corner ? corner->width() / 2 : 0;
  Place(corner, x - e, y - e);
  Place(Element("CropHandleTopRight"), x + w - e, y - e);
  Place(Element("CropHandleBottomLeft"), x - e, y + h - e);
  Place(Element("CropHandleBottomRight"), x + w - e, y + h - e);
}

void PhotoView::LayoutPasted() {
  // Comes before the early return below, so the group's frames are refreshed even when no single
  // pasted picture is selected.
  LayoutGroup();
  const std::optional<PastedPose> pose =
      photo_ && scale_ > 0 ? photo_->SelectedPastedPose() : std::optional<PastedPose>();
  static constexpr const char* kHandles[] = {"PastedHandleTopLeft", "PastedHandleTopRight", "PastedHandleBottomLeft",
                                             "PastedHandleBottomRight"};
  for (const char* name : {"PastedFrame", "PastedRotateHandle"}) {
    if (QQuickItem* item = Element(name)) item->setVisible(pose.has_value());
  }
  for (const char* name : kHandles) {
    if (QQuickItem* item = Element(name)) item->setVisible(pose.has_value());
  }
  if (!pose) return;
  const double s = scale_;
  // A pose's X and Y are its centre, so half the size is taken off to get the top left corner that
  // an item is placed by.
  Place(Element("PastedFrame"), pose->X * s - pose->Width * s / 2, pose->Y * s - pose->Height * s / 2, pose->Width * s,
        pose->Height * s);
  // Looked up as a plain QObject because Element finds only QQuickItems. The origin is in the
  // frame's own units, its middle, so it has to be set again whenever the size or scale changes.
  if (QObject* rotation = root_->findChild<QObject*>(QStringLiteral("PastedRotation"))) {
    rotation->setProperty(
        "origin", QVector3D(static_cast<float>(pose->Width * s / 2), static_cast<float>(pose->Height * s / 2), 0));
    rotation->setProperty("angle", pose->Angle);
  }
  QQuickItem* first = Element(kHandles[0]);
  const double e = first ? first->width() / 2 : 0;
  for (int handle = 0; handle < 4; ++handle) {
    // The index is cast to PastedHandle, so kHandles has to list its names in that enum's order.
    const PhotoPoint corner = pose->Corner(static_cast<PastedHandle>(handle));
    Place(Element(kHandles[handle]), corner.X * s - e, corner.Y * s - e);
  }
  const PhotoPoint at = RotateHandleAt(*pose, s);
  Place(Element("PastedRotateHandle"), at.X - e, at.Y - e);
}

// Goes from the pose's centre through the middle of its top edge and 24 view units beyond. With
// the centre at (100, 100), top corners at (60, 70) and (140, 70) and scale 2, the edge's middle
// lands at (200, 140) and the handle at (200, 116). The 24 is added after scaling, so the gap
// looks the same at any zoom.
PhotoPoint PhotoView::RotateHandleAt(const PastedPose& pose, double scale) {
  const PhotoPoint left = pose.Corner(PastedHandle::TopLeft);
  const PhotoPoint right = pose.Corner(PastedHandle::TopRight);
  const double mx = (left.X + right.X) / 2, my = (left.Y + right.Y) / 2;
  const double dx = mx - pose.X, dy = my - pose.Y;
  // Avoids dividing by zero for a pose without height; the handle then sits on the edge's middle.
  const double n = std::max(1e-9, std::hypot(dx, dy));
  return {mx * scale + 24 * dx / n, my * scale + 24 * dy / n};
}

void PhotoView::LayoutGroup() {
  QQuickItem* layer = Element("GroupLayer");
  if (!layer) return;
  QVariantList poses;
  // Frames are listed only for two or more selected pictures; otherwise the list stays empty,
  // which clears the layer.
  if (photo_ && scale_ > 0 && photo_->SelectedIds().size() > 1) {
    const double s = scale_;
    for (const PastedPose& pose : photo_->GroupPoses()) {
      poses.push_back(QVariantMap{{"x", pose.X * s - pose.Width * s / 2},
                                  {"y", pose.Y * s - pose.Height * s / 2},
                                  {"width", pose.Width * s},
                                  {"height", pose.Height * s},
                                  {"angle", pose.Angle}});
    }
  }
  // Written only when it differs, so a layout pass that moves no pose leaves the property alone.
  if (poses != layer->property("poses").toList()) layer->setProperty("poses", poses);
}

void PhotoView::LayoutStrokes() {
  QQuickItem* layer = Element("StrokeLayer");
  if (!layer) return;
  QVariantList strokes;
  if (photo_ && scale_ > 0) {
    const double s = scale_;
    for (const PhotoViewModel::AreaStroke& stroke : photo_->AreaStrokes()) {
      QVariantList points;
      for (const PhotoPoint& point : stroke.Points) points.push_back(QPointF(point.X * s, point.Y * s));
      if (stroke.Points.size() == 1) {
        points.push_back(QPointF(stroke.Points[0].X * s + kPhotoViewDotStep, stroke.Points[0].Y * s));
      }
      strokes.push_back(QVariantMap{{"size", stroke.Size * s}, {"points", points}});
    }
  }
  // Written even when empty, so cleared strokes vanish from the layer.
  layer->setProperty("strokes", strokes);
}

void PhotoView::ShowAiProgress() {
  QQuickItem* bar = Element("AiProgressBar");
  if (!bar || !photo_) return;
  const std::optional<double> progress = photo_->AiProgress();
  bar->setVisible(progress.has_value());
  if (progress) bar->setProperty("value", *progress);
}

// ---- Rendering ----

void PhotoView::RenderPicture() {
  // One render runs at a time. Calls made meanwhile only raise the flag, so a burst of zoom steps
  // ends in one more render of the latest state instead of a queue of outdated ones.
  if (rendering_) {
    renderAgain_ = true;
    return;
  }
  if (!photo_) return;
  rendering_ = true;
  StartDetached(RenderRunAsync(QPointer<PhotoView>(this), photo_->Ui(), photo_->Pool()), [](std::exception_ptr) {});
}

// Has three results: nothing when there is no picture or scale, a job without State when the
// bitmap on screen already matches, and a full job otherwise.
std::optional<PhotoView::RenderJob> PhotoView::NextRender() {
  const PhotoStatePtr state = photo_ ? photo_->Current() : nullptr;
  if (!state || scale_ <= 0) return std::nullopt;
  const PhotoSize canvas = state->Frame.CanvasSize();
  const double r = RootScale();
  const PixelSize shown = PhotoRender::ShownSize(canvas.Width, canvas.Height, scale_, r);
  RenderJob job;
  // Holds what the bitmap depends on. The crop is not part of it, since it is only shaded over the
  // full canvas, so moving the crop alone renders nothing.
  job.Key = {state->Pixels,         state->Pasted,      state->Frame.Turns, state->Frame.Angle,
             state->Frame.Mirrored, state->Adjustments, shown.Width,        shown.Height};
  job.CanvasWidth = canvas.Width;
  job.CanvasHeight = canvas.Height;
  if (shownKey_ == job.Key) return job;
  double factor = scale_ * r;
  // A 1500 x 1000 canvas shown at factor 3 is held to sqrt(6,000,000 / 1,500,000) = 2. A 4000 x
  // 3000 canvas would give about 0.7, which the floor raises to 1. Factors of 1 or less pass
  // unchanged.
  if (factor > 1)
    factor = std::max(1.0, std::min(factor, std::sqrt(kPhotoViewSharpPixels / (canvas.Width * canvas.Height))));
  job.State = photo_->SharpAt(state, factor);
  return job;
}

// Static, with a weak view and its own shares of the executors, because the canvas can be
// destroyed while the render is awaited.
Task<> PhotoView::RenderRunAsync(QPointer<PhotoView> view, std::shared_ptr<IExecutor> ui,
                                 std::shared_ptr<IExecutor> pool) {
  std::optional<std::string> failure;
  try {
    do {
      // Cleared before the state is read: a request arriving during the await raises it again, and
      // the loop then takes another turn.
      view->renderAgain_ = false;
      std::optional<RenderJob> job = view->NextRender();
      if (!job) break;
      // In a do-while, continue goes to the condition at the bottom, so this ends the loop unless
      // another render was asked for.
      if (!job->State) continue;  // the bitmap on screen shows this already
      // Named before it is awaited: g++ 12 destroys the temporaries of an awaited call twice.
      Task<QImage> rendering = RunOffThread<QImage>(*pool, *ui, [job = *job] {
        // The rectangle is the whole canvas in picture units and the key's size is the output in
        // screen pixels. The job is captured by copy, so the worker does not touch the view.
        const PhotoPixels pixels = PhotoRender::Render(*job.State, PhotoRect{0, 0, job.CanvasWidth, job.CanvasHeight},
                                                       job.Key.Width, job.Key.Height, 2, true);
        return PhotoBitmap::Image(
            std::make_shared<const std::vector<std::uint8_t>>(PhotoBitmap::Premultiplied(*pixels.Bgra())),
            pixels.Width(), pixels.Height());
      });
      const QImage bitmap = co_await std::move(rendering);
      if (!view) co_return;
      view->ShowBitmap(bitmap, job->Key);
    } while (view->renderAgain_);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Checked again because a failed render also arrives here after the await, when the view may be
  // gone.
  if (!view) co_return;
  // Reached by every way out of the loop while the view lives; left set, it would make
  // RenderPicture do nothing but raise the flag from then on.
  view->rendering_ = false;
  if (failure && view->photo_) view->photo_->ShowError("Could not show the picture: " + *failure);
}

void PhotoView::ShowBitmap(const QImage& bitmap, const RenderKey& key) {
  if (picture_) picture_->SetPicture(bitmap);
  if (overviewPicture_) overviewPicture_->SetPicture(bitmap);
  // This is the key the bitmap was rendered for, not the current state's, so a change made during
  // the render still counts as not shown.
  shownKey_ = key;
}

}  // namespace pelmorant
