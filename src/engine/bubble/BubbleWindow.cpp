/*
 * Shows the camera picture in a small shaped window, with a sound-wave bar and a sharing badge as
 * companion surfaces. Core is the window's handler and does its drawing on the window's thread: a
 * timer call reads a frame, crops and shapes it, presents it and then updates the companions.
 * Pointer and wheel input changes the position, size or view there and raises events. Other
 * threads reach Core only through the locked pending settings, the atomics and posted work.
 * BubbleWindow holds the Core and the window, and ends the window's thread in Dispose.
 */
#include "engine/bubble/BubbleWindow.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/bubble/BubbleBadgeRenderer.h"
#include "model/bubble/AudioWave.h"
#include "model/bubble/BubbleFaceFollow.h"
#include "model/bubble/BubbleGeometry.h"
#include "model/bubble/BubbleImage.h"
#include "model/core/ExceptionText.h"
#include "model/core/Mutex.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/Nv12TextRenderer.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

// The centred square of a 1920x1080 frame: (1920 - 1080) / 2 = 420. Used for the placeholder,
// whatever crop is set.
constexpr PixelRect kBubbleMiddleSquare{420, 0, 1080, 1080};
constexpr float kBubblePlaceholderFontSize = 160;

// A zero, negative, infinite or NaN scale counts as 1, so that sizes computed from it stay usable.
double ValidScale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

PixelRect ToRect(const ScreenArea& area) { return {area.X, area.Y, area.Width, area.Height}; }

}  // namespace

class BubbleWindow::Core final : public LayeredWindowHandler {
 public:
  Core(FrameSource frames, FaceSource faces, const BubbleSettings& settings, Services services)
      : frames_(std::move(frames)),
        faces_(std::move(faces)),
        services_(std::move(services)),
        settings_(settings),
        pending_(settings),
        badgeText_(std::make_shared<const std::string>()),
        front_(kNv12FrameBytes),
        back_(kNv12FrameBytes) {}

  Event<std::int32_t, std::int32_t> MovedEvent;
  Event<std::int32_t> ResizedEvent;
  Event<double, double, double> ViewChangedEvent;
  Event<std::int32_t> MenuChosenEvent;
  Event<std::exception_ptr> FailedEvent;

  // Negative means that no sound wave is shown, which is also how the Bubble starts.
  std::atomic<float> AudioLevel{-1};
  std::atomic<bool> Recording{false};

  // Replaces the whole string at once; a drawing that has already loaded the old one keeps it
  // alive until it is done.
  void SetBadge(std::string text) { badgeText_.store(std::make_shared<const std::string>(std::move(text))); }

  void SetPending(const BubbleSettings& settings) EXCLUDES(pendingLock_) {
    MutexLock lock(pendingLock_);
    pending_ = settings;
  }

  void Log(const std::string& line) const {
    if (services_.Log) services_.Log(line);
  }

  // ---- On the Bubble's thread ----

  void Started(LayeredDisplay& display, LayeredPost post) override {
    display_ = &display;
    post_ = std::move(post);
    // The companions come first because Render draws them too, and Place must precede Render,
    // which does nothing while the pixel size is 0. Showing comes last, so the window appears with
    // its picture already in it.
    bar_ = MakeCompanion("Pelmorant sound wave", "sound wave", "recordings");
    badge_ = MakeCompanion("Pelmorant sharing badge", "sharing badge", "captures");
    Place(settings_, false);
    Render();
    display_->Show(LayeredDisplay::kMain);
  }

  void Timer() override { Render(); }

  void ButtonDown(LayeredButton button, const LayeredPointer& pointer) override {
    if (button != LayeredButton::Left) return;
    // The distance from the pointer to the window's corner is kept through the drag, so the Bubble
    // does not jump to the pointer. Pressed at 530 with the corner at 500, a move to 600 puts the
    // corner at 570.
    dragOffsetX_ = pointer.ScreenX - x_;
    dragOffsetY_ = pointer.ScreenY - y_;
    panning_ = pointer.Control && settings_.Crop == BubbleCrop::Manual;
    // Panning is computed from this copy and the whole distance since the press, so rounding does
    // not add up over many small moves.
    dragStart_ = settings_;
    startWindowX_ = pointer.WindowX;
    startWindowY_ = pointer.WindowY;
    dragging_ = true;
  }

  void ButtonUp(LayeredButton button, const LayeredPointer&) override {
    // Releasing the left button is not handled here: a drag ends in CaptureLost, the one place
    // that clears dragging_.
    if (button == LayeredButton::Right) ShowMenu();
  }

  void PointerMoved(const LayeredPointer& pointer) override {
    if (!dragging_) return;
    if (panning_) {
      const PointD pan = BubbleGeometry::Pan(dragStart_, pointer.WindowX - startWindowX_,
                                             pointer.WindowY - startWindowY_, pixelSize_);
      settings_.PanX = pan.X;
      settings_.PanY = pan.Y;
      Render();
      return;
    }
    x_ = pointer.ScreenX - dragOffsetX_;
    y_ = pointer.ScreenY - dragOffsetY_;
    // Moving needs no new picture, only a new position.
    display_->Present(LayeredDisplay::kMain, x_, y_);
    // Zero elapsed time moves the bar along without advancing its wave.
    RenderBar(0);
    RenderBadge();
  }

  void Wheel(std::int32_t delta, const LayeredPointer& pointer) override {
    // With the Center crop there is nothing to zoom, so the wheel changes the size even while
    // Control is held.
    if (pointer.Control && settings_.Crop != BubbleCrop::Center) {
      const double zoom = BubbleGeometry::ZoomBy(settings_.Zoom, delta);
      // An unchanged value, for example at a limit, ends here without drawing or raising events.
      if (zoom == settings_.Zoom) return;
      settings_.Zoom = zoom;
      Render();
      ViewChangedEvent.Raise(settings_.Zoom, settings_.PanX, settings_.PanY);
      return;
    }
    const std::int32_t size = BubbleGeometry::Wheel(settings_.Size, delta);
    if (size == settings_.Size) return;
    settings_.Size = size;
    // Growing around the centre also shifts the corner, which is why a move is reported along with
    // the new size.
    Place(settings_, true);
    Render();
    ResizedEvent.Raise(size);
    MovedEvent.Raise(x_, y_);
  }

  void CaptureLost() override {
    // A capture loss without a drag changes nothing and raises no event.
    if (!dragging_) return;
    dragging_ = false;
    if (panning_) {
      panning_ = false;
      ViewChangedEvent.Raise(settings_.Zoom, settings_.PanX, settings_.PanY);
      return;
    }
    Settle();
  }

  void DisplaysChanged() override {
    // Placing now would pull the Bubble from under the pointer. A drag that moves it ends in
    // Settle, which asks for the monitors again.
    if (dragging_) return;
    Place(settings_, true);
    Render();
    MovedEvent.Raise(x_, y_);
  }

  void Failed(std::exception_ptr error) override {
    Log("The Bubble failed and was closed: " + DescribeException(error));
    FailedEvent.Raise(error);
  }

  // Takes the chosen look from the pending settings.
  void ApplyPending() EXCLUDES(pendingLock_) {
    BubbleSettings pending;
    {
      MutexLock lock(pendingLock_);
      pending = pending_;
    }
    // Must be worked out before settings_ is overwritten below.
    const bool snapTurnedOn = pending.SnapToCorner && !settings_.SnapToCorner;
    // Only these four fields are taken over. Size, position, zoom and pan stay as the user last
    // set them on the Bubble, even if the pending settings hold older values.
    settings_.Shape = pending.Shape;
    settings_.Mirror = pending.Mirror;
    settings_.Crop = pending.Crop;
    settings_.SnapToCorner = pending.SnapToCorner;
    // Turned on during a drag, snapping waits for the Settle at its end.
    if (snapTurnedOn && !dragging_) {
      Settle();
    } else {
      Render();
    }
  }

 private:
  // A companion kept out of captures, or none (logged) when it cannot be.
  std::optional<LayeredDisplay::Surface> MakeCompanion(const std::string& title, const std::string& what,
                                                       const std::string& keptOutOf) {
    LayeredDisplay::Surface surface;
    try {
      surface = display_->CreateCompanion(title);
    } catch (const PlatformError& error) {
      Log("Could not make the Bubble's " + what + ": error " + std::to_string(error.Code()) + ".");
      return std::nullopt;
    }
    // Without an exclusion service, or when it refuses, the companion is given up rather than
    // shown in captures. The empty result then makes its drawing method return at once.
    if (!services_.Exclusion || !services_.Exclusion->Exclude(display_->WindowId(surface))) {
      Log("The Bubble's " + what + " could not be kept out of " + keptOutOf + " (error " + std::to_string(ENOTSUP) +
          "), so it is not shown.");
      return std::nullopt;
    }
    return surface;
  }

  const LayeredMonitor& Nearest(const std::vector<LayeredMonitor>& monitors, std::int64_t x, std::int64_t y) const {
    // Needs at least one monitor. On equal distances the earlier one in the list wins.
    const LayeredMonitor* best = &monitors.front();
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const LayeredMonitor& monitor : monitors) {
      const std::int64_t distance = DistanceSquared(monitor.Area, x, y);
      if (distance < bestDistance) best = &monitor, bestDistance = distance;
    }
    return *best;
  }

  void Place(const BubbleSettings& settings, bool keepCentre) {
    settings_ = settings;
    const std::vector<LayeredMonitor> monitors = display_->Monitors();
    std::optional<PointI> centre;
    // Uses the old pixel size, so it must run before pixelSize_ is replaced. A Bubble of 200
    // pixels at x 100 has its centre at 200; grown to 240 it starts at 80, before any snapping.
    if (keepCentre && pixelSize_ > 0) {
      centre = PointI{x_ + pixelSize_ / 2, y_ + pixelSize_ / 2};
    } else if (settings.X && settings.Y) {
      // The saved position is a corner, so the scale of the monitor nearest to it turns it into a
      // centre. Size 200 at scale 1.5 is 300 pixels, and a corner at 100 gives a centre at 250.
      const double scale = ValidScale(Nearest(monitors, *settings.X, *settings.Y).Scale);
      const std::int32_t half = BubbleGeometry::RoundToInt(settings.Size * scale) / 2;
      centre = PointI{*settings.X + half, *settings.Y + half};
    }
    // The monitor nearest to the centre decides the final scale and work area. Without a centre it
    // is the first monitor, with the Bubble in the bottom right corner of its work area.
    const LayeredMonitor& monitor = centre ? Nearest(monitors, centre->X, centre->Y) : monitors.front();
    const double scale = ValidScale(monitor.Scale);
    pixelSize_ = BubbleGeometry::RoundToInt(settings.Size * scale);
    const ScreenArea& work = monitor.WorkArea;
    const PixelRect rectangle =
        centre ? PixelRect{centre->X - pixelSize_ / 2, centre->Y - pixelSize_ / 2, pixelSize_, pixelSize_}
               : PixelRect{work.X + work.Width - pixelSize_, work.Y + work.Height - pixelSize_, pixelSize_, pixelSize_};
    const PointI at = BubbleGeometry::Snap(rectangle, ToRect(work), scale, settings.SnapToCorner);
    x_ = at.X;
    y_ = at.Y;
    // Kept for the bar and the badge, which choose their side of the Bubble by these edges.
    workTop_ = work.Y;
    workBottom_ = work.Y + work.Height;
  }

  void Settle() {
    Place(settings_, true);
    // Stores the settled corner in the settings, so they match the position that MovedEvent
    // reports.
    settings_.X = x_;
    settings_.Y = y_;
    Render();
    MovedEvent.Raise(x_, y_);
  }

  void ReadFrame() {
    // The source writes into back_ only, so a failed read leaves the shown picture in front_
    // whole.
    const FrameReadStatus status = frames_(back_);
    if (status == FrameReadStatus::Fresh) {
      front_.swap(back_);
      showingFrame_ = true;
      frontIsPlaceholder_ = false;
      return;
    }
    // An invalid read keeps the last good frame. Any other status that is not Fresh, or an invalid
    // one before the first frame, leads to the placeholder.
    if (status == FrameReadStatus::Invalid && showingFrame_) return;
    showingFrame_ = false;
    // Avoids copying the same 3,110,400 bytes on every drawing while no frame comes.
    if (frontIsPlaceholder_) return;
    if (placeholder_.empty()) RenderPlaceholder();
    std::memcpy(front_.data(), placeholder_.data(), kNv12FrameBytes);
    frontIsPlaceholder_ = true;
  }

  void RenderPlaceholder() {
    // Filled from here on even if drawing fails, so ReadFrame does not try again and the failure
    // is logged once.
    placeholder_.resize(kNv12FrameBytes);
    try {
      Nv12TextRenderer(kBubblePlaceholderFontSize)
          .Render("Pelmorant", {0.07f, 0.07f, 0.09f, 1}, placeholder_);
    } catch (const PlatformError&) {
      Log("Drawing the Bubble's Placeholder failed, showing a plain dark one: " +
          DescribeException(std::current_exception()));
      // Luma 16 with chroma 128 is black in video-range NV12.
      std::fill(placeholder_.begin(), placeholder_.begin() + kNv12LumaBytes, std::uint8_t{16});
      std::fill(placeholder_.begin() + kNv12LumaBytes, placeholder_.end(), std::uint8_t{128});
    }
  }

  void Render() {
    if (pixelSize_ < 1) return;
    ReadFrame();
    const std::span<std::uint8_t> pixels = display_->Pixels(LayeredDisplay::kMain, pixelSize_, pixelSize_);
    const auto now = std::chrono::steady_clock::now();
    // Seconds since the previous drawing, whatever caused it; this keeps the face following and
    // the wave independent of how often Render is called.
    const double dt = std::chrono::duration<double>(now - lastRender_).count();
    lastRender_ = now;
    std::optional<PointD> centre;
    if (settings_.Crop == BubbleCrop::FollowFace) centre = follower_.Step(faces_ ? faces_() : std::nullopt, dt);
    const PixelRect crop = showingFrame_ ? BubbleGeometry::Crop(settings_, centre) : kBubbleMiddleSquare;
    // The placeholder is never mirrored, so its text stays readable.
    image_.Render(front_, crop, pixelSize_, showingFrame_ && settings_.Mirror, settings_.Shape, pixels);
    // The window's shape depends only on size and outline, so it is renewed only when one of them
    // changes. shapedSize_ starts at 0, which makes the first drawing set it.
    if (pixelSize_ != shapedSize_ || settings_.Shape != shapedShape_) {
      display_->ShapeFromAlpha();
      shapedSize_ = pixelSize_;
      shapedShape_ = settings_.Shape;
    }
    display_->Present(LayeredDisplay::kMain, x_, y_);
    RenderBar(dt);
    RenderBadge();
  }

  // A fifth of the Bubble but at least 20 pixels: 300 gives 60, 80 gives 20.
  std::int32_t BarHeight() const { return std::max(pixelSize_ / 5, 20); }

  void RenderBar(double dt) {
    if (!bar_) return;
    const float level = AudioLevel.load(std::memory_order_relaxed);
    if (level < 0) {
      if (barShown_) display_->Hide(*bar_);
      barShown_ = false;
      // Lets the wave grow from silence when sound comes back.
      shownLevel_ = 0;
      return;
    }
    const std::int32_t width = pixelSize_, height = BarHeight();
    const std::span<std::uint8_t> pixels = display_->Pixels(*bar_, width, height);
    shownLevel_ = AudioWave::Follow(shownLevel_, level, dt);
    // Wrapping keeps the phase small however long the Bubble is open.
    phase_ = std::fmod(phase_ + AudioWave::kPhasePerSecond * dt, AudioWave::kPhaseWrap);
    AudioWave::Render(pixels, width, height, shownLevel_, phase_);
    const std::int32_t below = y_ + pixelSize_;
    // Below the Bubble, or above it when the bar would pass the work area's bottom. At y 700 with
    // size 300 and a 60-pixel bar it would end at 1060; with the bottom at 1040 it goes to 640.
    display_->Present(*bar_, x_, workBottom_ < below + height ? y_ - height : below);
    if (!barShown_) display_->Show(*bar_);
    barShown_ = true;
  }

  void RenderBadge() {
    if (!badge_ || badgeFailed_) return;
    try {
      const std::shared_ptr<const std::string> text = badgeText_.load();
      if (text->empty()) {
        if (badgeShown_) display_->Hide(*badge_);
        badgeShown_ = false;
        return;
      }
      // Recovers the display scale from the placed size: 300 pixels for size 200 is 1.5.
      const double scale = settings_.Size > 0 ? double(pixelSize_) / settings_.Size : 1.0;
      // Drawing text is done only when the text or scale has changed; otherwise the surface keeps
      // its picture and is just moved.
      if (*text != badgeDrawnText_ || scale != badgeDrawnScale_) {
        const BubbleBadgePicture picture = BubbleBadgeRenderer::Render(*text, scale);
        const std::span<std::uint8_t> pixels = display_->Pixels(*badge_, picture.Width, picture.Height);
        std::memcpy(pixels.data(), picture.Pixels.data(), picture.Pixels.size());
        badgeDrawnText_ = *text;
        badgeDrawnScale_ = scale;
        badgeWidth_ = picture.Width;
        badgeHeight_ = picture.Height;
      }
      // The same test as for the bar, so the badge sits on the opposite edge: the top one when the
      // bar fits below, else the bottom one.
      const std::int32_t edge = y_ + pixelSize_ + BarHeight() <= workBottom_ ? y_ : y_ + pixelSize_;
      // Centred on that edge, then kept inside the work area. The top limit is applied last and
      // wins if both cannot hold.
      const std::int32_t y = std::max(std::min(edge - badgeHeight_ / 2, workBottom_ - badgeHeight_), workTop_);
      display_->Present(*badge_, x_ + (pixelSize_ - badgeWidth_) / 2, y);
      if (!badgeShown_) display_->Show(*badge_);
      badgeShown_ = true;
    } catch (...) {
      // One failure turns the badge off for the life of this window, so the error is not logged
      // with every drawing.
      badgeFailed_ = true;
      if (badgeShown_) display_->Hide(*badge_);
      badgeShown_ = false;
      Log("Drawing the Bubble's sharing badge failed, showing the Bubble without it: " +
          DescribeException(std::current_exception()));
    }
  }

  void ShowMenu() {
    if (!services_.Menu) return;
    const LayeredPointer pointer = display_->Pointer();
    const bool sharing = !badgeText_.load()->empty();
    // Copied into the callback, since the choice may come after this method has returned. An id of
    // 0 raises nothing.
    const LayeredPost post = post_;
    Core* self = this;
    services_.Menu(BubbleMenu::Items(settings_, Recording.load(), sharing), pointer.ScreenX, pointer.ScreenY,
                   [post, self](std::int32_t id) {
                     // The post runs only while the window's thread runs, which keeps this core.
                     if (id != 0) post([self, id] { self->MenuChosenEvent.Raise(id); });
                   });
  }

  const FrameSource frames_;
  const FaceSource faces_;
  const Services services_;
  LayeredDisplay* display_ = nullptr;
  LayeredPost post_;

  BubbleSettings settings_;
  Mutex pendingLock_;
  BubbleSettings pending_ GUARDED_BY(pendingLock_);
  std::atomic<std::shared_ptr<const std::string>> badgeText_;

  // front_ is what is drawn, back_ what the next read fills; a fresh frame swaps them without
  // copying.
  std::vector<std::uint8_t> front_, back_, placeholder_;
  bool showingFrame_ = false;
  bool frontIsPlaceholder_ = false;
  BubbleImage image_;
  BubbleFaceFollow follower_;
  std::chrono::steady_clock::time_point lastRender_ = std::chrono::steady_clock::now();

  std::int32_t x_ = 0, y_ = 0, pixelSize_ = 0;
  std::int32_t workTop_ = 0, workBottom_ = 0;
  std::int32_t shapedSize_ = 0;
  BubbleShape shapedShape_ = BubbleShape::Circle;

  bool dragging_ = false, panning_ = false;
  BubbleSettings dragStart_;
  std::int32_t dragOffsetX_ = 0, dragOffsetY_ = 0, startWindowX_ = 0, startWindowY_ = 0;

  std::optional<LayeredDisplay::Surface> bar_, badge_;
  bool barShown_ = false;
  double shownLevel_ = 0, phase_ = 0;
  bool badgeShown_ = false, badgeFailed_ = false;
  std::string badgeDrawnText_;
  double badgeDrawnScale_ = 0;
  std::int32_t badgeWidth_ = 0, badgeHeight_ = 0;
};

std::unique_ptr<BubbleWindow> BubbleWindow::Open(FrameSource frames, FaceSource faces, const BubbleSettings& settings,
                                                 Services services) {
  // services is copied here, not moved, because its MonitorLayout is still needed for the window
  // options below.
  auto core = std::make_shared<Core>(std::move(frames), std::move(faces), settings, services);
  LayeredWindowOptions options;
  options.ThreadName = "Pelmorant Bubble";
  options.Title = kTitle;
  options.ConnectStep = "Connecting to the display for the Bubble";
  options.CreateStep = "Creating the Bubble's window";
  options.MonitorLayout = std::move(services.MonitorLayout);
  std::unique_ptr<LayeredWindow> window = LayeredWindow::Open(std::move(options), core);
  return std::unique_ptr<BubbleWindow>(new BubbleWindow(std::move(core), std::move(window)));
}

BubbleWindow::BubbleWindow(std::shared_ptr<Core> core, std::unique_ptr<LayeredWindow> window)
    : core_(std::move(core)), window_(std::move(window)) {}

BubbleWindow::~BubbleWindow() { Dispose(); }

void BubbleWindow::Apply(const BubbleSettings& settings) {
  // Stored before posting, so the posted work finds it. After several quick calls each posted run
  // takes the newest settings. Once disposed, the settings are only stored.
  core_->SetPending(settings);
  if (window_) window_->Post([core = core_.get()] { core->ApplyPending(); });
}

void BubbleWindow::Dispose() {
  if (!window_) return;
  if (!window_->Dispose()) core_->Log("The Bubble's thread did not stop within 2 s of closing it.");
  // Clearing the pointer makes a second call, such as the destructor's, do nothing. The Core
  // stays, so the setters and event accessors still work afterwards.
  window_.reset();
}

// These three post nothing: the next drawing, or the next opening of the menu, picks up the new
// value.
void BubbleWindow::SetBadge(std::string text) { core_->SetBadge(std::move(text)); }
void BubbleWindow::SetAudioLevel(float level) { core_->AudioLevel.store(level, std::memory_order_relaxed); }
void BubbleWindow::SetRecording(bool recording) { core_->Recording.store(recording, std::memory_order_relaxed); }

Event<std::int32_t, std::int32_t>& BubbleWindow::Moved() { return core_->MovedEvent; }
Event<std::int32_t>& BubbleWindow::Resized() { return core_->ResizedEvent; }
Event<double, double, double>& BubbleWindow::ViewChanged() { return core_->ViewChangedEvent; }
Event<std::int32_t>& BubbleWindow::MenuChosen() { return core_->MenuChosenEvent; }
Event<std::exception_ptr>& BubbleWindow::Failed() { return core_->FailedEvent; }

}  // namespace pelmorant
