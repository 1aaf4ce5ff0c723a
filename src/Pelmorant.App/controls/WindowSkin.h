#pragma once

#include <QObject>
#include <array>

#include "model/settings/AppearanceSettings.h"
#include "viewmodels/shell/SkinBrushes.h"

class QQmlEngine;
class QWindow;

namespace pelmorant {

class DesktopAppearance;

// The skin of one QML engine's windows: the colours of its `Skin` singleton, rewritten in place
// from the chosen appearance and the desktop's look (dark or light, high contrast), and the
// window frame's theme. Lives on the UI thread.
class WindowSkin {
 public:
  // Follows `desktop`'s changes (both must outlive the skin); writes nothing until the first
  // ApplyAppearance or ApplySkin.
  WindowSkin(QQmlEngine& engine, DesktopAppearance& desktop);
  ~WindowSkin();
  WindowSkin(const WindowSkin&) = delete;
  WindowSkin& operator=(const WindowSkin&) = delete;

  // The window whose frame follows the mode (none: no frame to theme).
  void SetFrameWindow(QWindow* window) { frameWindow_ = window; }

  // Keeps `appearance`, themes the frame and re-skins.
  void ApplyAppearance(const AppearanceSettings& appearance);
  // Rewrites the singleton's colours for the appearance and the desktop's look now.
  void ApplySkin();
  // Asks the window manager for a dark or light frame by the mode (System: the desktop's).
  void ApplyTitleBarTheme();

  const AppearanceSettings& Appearance() const { return appearance_; }
  bool Dark() const;
  // The colours written last.
  const SkinBrushes& Brushes() const { return brushes_; }

 private:
  QQmlEngine& engine_;
  DesktopAppearance& desktop_;
  QWindow* frameWindow_ = nullptr;
  AppearanceSettings appearance_;
  SkinBrushes brushes_;
  // Receives the posted re-skin; going with the skin drops what is still queued.
  QObject postTarget_;
};

// The eleven colours by their property of the `Skin` singleton.
struct SkinColorProperty {
  const char* Name;
  ArgbColor SkinBrushes::*Member;
};
const std::array<SkinColorProperty, 11>& SkinColorProperties();

// Writes `brushes` and the rail chips of the skin into `engine`'s `Skin` singleton. A missing
// singleton or property is a programming error (std::logic_error).
void WriteSkin(QQmlEngine& engine, std::int32_t style, bool dark, bool highContrast, const SkinBrushes& brushes);

// The desktop's high-contrast colours, from the application's palette.
HighContrastColors PaletteHighContrastColors();

}  // namespace pelmorant
