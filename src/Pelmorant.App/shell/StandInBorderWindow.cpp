/*
 * Outlines each display in red with one masked window per display that lets input through. Show
 * makes every frame unseen, has each one excluded from screen capture, and only then moves them
 * into frames_ and shows them. A non-empty frames_ is what counts as shown, and Hide empties it,
 * which destroys the windows. The displays are listed anew when Show makes frames, so a changed
 * set of displays takes effect at the next Show after a Hide.
 */
#include "Pelmorant.App/shell/StandInBorderWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <stdexcept>

#include "model/core/Rounding.h"

namespace pelmorant {

// One display's frame: a window over the whole display, masked to its edges and painted red.
class StandInBorderWindow::Frame final : public QRasterWindow {
 public:
  Frame(const Display& display, int thickness) {
    setTitle(kTitle);
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
             Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    setGeometry(display.Area);
    const QRect whole(0, 0, display.Area.width(), display.Area.height());
    // A mask is relative to its window, so the rectangle starts at 0,0 wherever the display lies.
    // For 1920x1080 and a thickness of 5 the hole is 1910x1070, which leaves a 5-pixel band on
    // every side.
    setMask(QRegion(whole).subtracted(QRegion(whole.adjusted(thickness, thickness, -thickness, -thickness))));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor::fromRgb(kColour));
  }
};

namespace {

std::vector<StandInBorderWindow::Display> ScreensOfTheDesktop() {
  std::vector<StandInBorderWindow::Display> displays;
  for (QScreen* screen : QGuiApplication::screens())
    displays.push_back({screen->geometry(), screen->logicalDotsPerInch()});
  return displays;
}

}  // namespace

StandInBorderWindow::StandInBorderWindow(std::shared_ptr<CaptureExclusion> exclusion, DisplayList displays)
    : exclusion_(std::move(exclusion)), displays_(displays ? std::move(displays) : DisplayList(ScreensOfTheDesktop)) {}

StandInBorderWindow::~StandInBorderWindow() = default;

// At 144 DPI 7.5 becomes 8, while at 240 DPI 12.5 becomes 12, because halves go to the even
// number.
int StandInBorderWindow::Thickness(double dpi) { return std::max(1, RoundHalfEvenToInt(dpi * 5 / 96)); }

void StandInBorderWindow::Show() {
  if (Shown()) return;
  std::vector<std::unique_ptr<Frame>> made;
  // A failure leaves `made` to close the frames made so far.
  for (const Display& display : displays_()) made.push_back(MakeFrame(display));
  // Reached only when every frame was made and excluded, so frames_ never holds part of a set.
  // With no displays it stays empty and Shown() stays false.
  frames_ = std::move(made);
  for (const auto& frame : frames_) frame->show();
}

std::unique_ptr<StandInBorderWindow::Frame> StandInBorderWindow::MakeFrame(const Display& display) {
  // Asking for winId() creates the native window without showing it, so the exclusion is in place
  // before the first show.
  auto frame = std::make_unique<Frame>(display, Thickness(display.Dpi));
  // The frame is never shown where it would appear in a share.
  if (!exclusion_->Exclude(frame->winId()))
    throw std::runtime_error("Could not keep the Stand-In border out of screen shares, so it is not shown");
  return frame;
}

void StandInBorderWindow::Hide() { frames_.clear(); }

// The pointers are borrowed: they are valid only until Hide or the destructor destroys the frames.
std::vector<QWindow*> StandInBorderWindow::Frames() const {
  std::vector<QWindow*> windows;
  for (const auto& frame : frames_) windows.push_back(frame.get());
  return windows;
}

}  // namespace pelmorant
