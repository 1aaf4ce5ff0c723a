/*
 * Turns the chosen appearance and the desktop's look into colours and writes them into the
 * engine's `Skin` singleton. ApplyAppearance keeps the settings, themes the window frame and
 * re-skins; a change of the desktop queues the last two steps with the settings already kept.
 * ApplySkin computes the brushes, and WriteSkin puts them and the rail chips into the singleton by
 * property name.
 */
#include "Pelmorant.App/controls/WindowSkin.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/desktop/DesktopAppearance.h"
#include "platform/desktop/WindowThemeVariant.h"
#include "viewmodels/shell/RailChipLook.h"

namespace pelmorant {
namespace {

// The engine's `Skin` singleton, reached through a reference made in markup (a singleton of a QML
// file has no type id before markup imports its module).
QObject& SkinSingleton(QQmlEngine& engine) {
  QQmlComponent component(&engine);
  component.setData("import QtQml\nimport Pelmorant.Controls\nQtObject { readonly property QtObject skin: Skin }",
                    QUrl(QStringLiteral("qrc:/pelmorant/SkinReference.qml")));
  // The reference is only a way to reach the singleton and is deleted on return. The singleton
  // belongs to the engine, so the result is valid while the engine lives.
  const std::unique_ptr<QObject> reference(component.create());
  QObject* skin = reference ? qvariant_cast<QObject*>(reference->property("skin")) : nullptr;
  if (!skin) throw std::logic_error("The Skin singleton is missing: " + component.errorString().toStdString());
  return *skin;
}

// fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would ignore.
QColor SkinColor(ArgbColor argb) { return QColor::fromRgba(argb); }

void SetSkinProperty(QObject& skin, const char* name, const QVariant& value) {
  // setProperty with an unknown name would add a dynamic property and return false, so the name is
  // read first. A property that reads as an invalid variant is refused too.
  if (skin.property(name).isValid() && skin.setProperty(name, value)) return;
  throw std::logic_error(std::string("The Skin singleton has no property ") + name);
}

// The keys travel as plain text inside a list; unlike the singleton's own properties, they are not
// checked by SetSkinProperty.
QVariantMap RailChipMap(const RailChipLook& look) {
  return {{QStringLiteral("top"), SkinColor(look.Top)},
          {QStringLiteral("bottom"), SkinColor(look.Bottom)},
          {QStringLiteral("border"), SkinColor(look.Border)},
          {QStringLiteral("borderWidth"), look.BorderWidth},
          {QStringLiteral("icon"), SkinColor(look.Icon)},
          {QStringLiteral("iconSelected"), SkinColor(look.IconSelected)},
          {QStringLiteral("label"), SkinColor(look.Label)},
          {QStringLiteral("labelSelected"), SkinColor(look.LabelSelected)}};
}

}  // namespace

const std::array<SkinColorProperty, 11>& SkinColorProperties() {
  // Each row ties a property name to a brush member, so WriteSkin can set the single colours in
  // one loop. A new row also needs the array size raised here and in the header.
  static const std::array<SkinColorProperty, 11> properties = {{{"skinBackground", &SkinBrushes::Background},
                                                                {"skinSurface", &SkinBrushes::Surface},
                                                                {"skinSurface2", &SkinBrushes::Surface2},
                                                                {"skinBorder", &SkinBrushes::Border},
                                                                {"skinText", &SkinBrushes::Text},
                                                                {"skinMuted", &SkinBrushes::Muted},
                                                                {"skinSelected", &SkinBrushes::Selected},
                                                                {"skinAccent", &SkinBrushes::Accent},
                                                                {"skinAccentHover", &SkinBrushes::AccentHover},
                                                                {"skinOnAccent", &SkinBrushes::OnAccent},
                                                                {"skinScrim", &SkinBrushes::Scrim}}};
  return properties;
}

void WriteSkin(QQmlEngine& engine, std::int32_t style, bool dark, bool highContrast, const SkinBrushes& brushes) {
  QObject& skin = SkinSingleton(engine);
  // Properties are written one after another, so an exception for a missing name leaves the
  // earlier ones already changed.
  for (const SkinColorProperty& property : SkinColorProperties()) {
    SetSkinProperty(skin, property.Name, SkinColor(brushes.*property.Member));
  }
  QVariantList blobs;
  for (const ArgbColor blob : brushes.Blobs) blobs.append(SkinColor(blob));
  QVariantList chips;
  // The chips are derived from the text, muted and accent colours of these same brushes, so both
  // must be written together.
  for (const RailChipLook& look :
       RailChipLook::For(style, dark, highContrast, brushes.Text, brushes.Muted, brushes.Accent)) {
    chips.append(RailChipMap(look));
  }
  SetSkinProperty(skin, "glassy", brushes.Glassy);
  SetSkinProperty(skin, "highContrast", highContrast);
  SetSkinProperty(skin, "blobs", blobs);
  SetSkinProperty(skin, "railChips", chips);
}

HighContrastColors PaletteHighContrastColors() {
  const QPalette palette = QGuiApplication::palette();
  // Filled by position: window, its text, highlight, its text.
  return {palette.color(QPalette::Window).rgba(), palette.color(QPalette::WindowText).rgba(),
          palette.color(QPalette::Highlight).rgba(), palette.color(QPalette::HighlightedText).rgba()};
}

WindowSkin::WindowSkin(QQmlEngine& engine, DesktopAppearance& desktop) : engine_(engine), desktop_(desktop) {
  // A change of the desktop's look re-skins from the UI thread's queue.
  desktop_.SetChangeHandler([this] {
    // The look is read when the queued call runs, not when it is posted, so after two quick
    // changes both runs use the look current at that time.
    QMetaObject::invokeMethod(
        &postTarget_,
        [this] {
          ApplyTitleBarTheme();
          ApplySkin();
        },
        Qt::QueuedConnection);
  });
}

// The handler holds `this` and the desktop outlives the skin, so it must be cleared before the
// members go.
WindowSkin::~WindowSkin() { desktop_.SetChangeHandler(nullptr); }

bool WindowSkin::Dark() const {
  switch (appearance_.Mode) {
    case AppearanceMode::Light:
      return false;
    case AppearanceMode::Dark:
      return true;
    case AppearanceMode::System:
      // System leaves the switch and takes the desktop's current look; Light and Dark never ask
      // the desktop.
      break;
  }
  return desktop_.Current().Dark;
}

void WindowSkin::ApplyAppearance(const AppearanceSettings& appearance) {
  // Later re-skins start from what Valid returned, not from the argument.
  appearance_ = appearance.Valid();
  ApplyTitleBarTheme();
  ApplySkin();
}

void WindowSkin::ApplySkin() {
  const bool highContrast = desktop_.Current().HighContrast;
  const bool dark = Dark();
  const auto style = static_cast<std::int32_t>(appearance_.Style);
  // The palette's colours are read only while high contrast is on; otherwise the brushes come from
  // style and darkness alone.
  brushes_ = SkinBrushes::For(style, dark, highContrast ? std::optional(PaletteHighContrastColors()) : std::nullopt);
  WriteSkin(engine_, style, dark, highContrast, brushes_);
}

void WindowSkin::ApplyTitleBarTheme() {
  // Only an X11 window has a frame of the window manager's.
  if (!frameWindow_ || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // winId makes the native window if there is none yet. On xcb it is an X11 window id, which fits
  // in 32 bits.
  SetWindowThemeVariant(static_cast<std::uint32_t>(frameWindow_->winId()), Dark());
}

}  // namespace pelmorant
