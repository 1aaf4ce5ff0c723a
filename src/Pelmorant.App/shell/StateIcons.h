#pragma once

#include <QIcon>
#include <QImage>
#include <QQuickImageProvider>
#include <cstdint>

namespace pelmorant {

// The program icon with the badge of each output state (IndicatorKind numbers), made on first
// use and kept for the run; the tray and the title bar show them. UI thread only.
class StateIcons {
 public:
  static const QIcon& For(std::int32_t state);
  // The state's picture, 32x32.
  static QImage ImageFor(std::int32_t state);
  // The plain program icon, 32x32, for windows that show it without a badge.
  static const QImage& ProgramImage();
};

// Serves the state pictures to QML as "image://stateicons/<state number>".
class StateIconProvider final : public QQuickImageProvider {
 public:
  static constexpr char kId[] = "stateicons";
  StateIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace pelmorant
