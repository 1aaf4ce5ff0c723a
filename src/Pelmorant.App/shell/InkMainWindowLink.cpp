/*
 * Converts a Qt window's geometry into screen pixels and hands it to ScreenInkWindow whenever the
 * position, size, visibility, state, activation or screen changes. One lambda builds the whole
 * snapshot for every signal, so no publication depends on an earlier one.
 */
#include "Pelmorant.App/shell/InkMainWindowLink.h"

#include <QQuickWindow>
#include <QScreen>
#include <cmath>

#include "Pelmorant.App/windows/MainWindow.h"

namespace pelmorant {

ScreenInkMainWindow InkPlaceOf(const QWindow& window) {
  const double ratio = window.devicePixelRatio();
  const QScreen* screen = window.screen();
  const QPointF origin = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
  // Only the distance from the screen's origin scales: with the origin at 1920 and a ratio of 1.5,
  // a point at 2020 lands at 1920 + 100 * 1.5 = 2070.
  const auto onScreen = [&](QPoint point) { return origin + (QPointF(point) - origin) * ratio; };
  const QRect frame = window.frameGeometry();
  const QPointF corner = onScreen(frame.topLeft());
  const QPointF client = onScreen(window.geometry().topLeft());
  return ScreenInkMainWindow{.Frame = InkRect{float(corner.x()), float(corner.y()), float(frame.width() * ratio),
                                              float(frame.height() * ratio)},
                             .ClientLeft = std::int32_t(std::lround(client.x())),
                             .ClientTop = std::int32_t(std::lround(client.y())),
                             .PixelRatio = ratio,
                             .Visible = window.isVisible(),
                             .Minimised = (window.windowStates() & Qt::WindowMinimized) != 0,
                             .Active = window.isActive()};
}

void LinkMainWindowToScreenInk(MainWindow& main) {
  main.PresentPanelChanged.Subscribe(
      [](const std::optional<InkRect>& panel) { ScreenInkWindow::SetPresentPanel(panel); });
  QWindow* window = &main.Window();
  const auto publish = [window] { ScreenInkWindow::SetMainWindow(InkPlaceOf(*window)); };
  // The window is also the context object, so the connections end with it and the captured pointer
  // is not used afterwards.
  for (const auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
    QObject::connect(window, changed, window, publish);
  QObject::connect(window, &QWindow::visibleChanged, window, publish);
  QObject::connect(window, &QWindow::windowStateChanged, window, publish);
  QObject::connect(window, &QWindow::activeChanged, window, publish);
  QObject::connect(window, &QWindow::screenChanged, window, publish);
  // The signals tell of changes only, so the starting place is published by hand.
  publish();
}

}  // namespace pelmorant
