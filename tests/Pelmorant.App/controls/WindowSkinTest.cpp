/*
 * Drives a WindowSkin against a live QML engine and checks the outcome twice: as colour values
 * read back from the Skin object, and as pixels of a rendered sampler scene. The tests apply an
 * appearance or change the fake desktop, let the scene settle, and then compare with
 * SkinBrushes::For or with fixed colours. A desktop change takes effect through the event loop, so
 * tests that expect one run events until it shows. Translucent colours are blended over the
 * scene's black before they are compared with the picture.
 */
#include "Pelmorant.App/controls/WindowSkin.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <cstdlib>
#include <memory>
#include <optional>

#include "Pelmorant.App/controls/ControlsScene.h"
#include "support/FakeDesktopAppearance.h"
#include "viewmodels/shell/RailChipLook.h"

namespace pelmorant {
namespace {

using testing::ControlsScene;
using testing::FakeDesktopAppearance;

// A sample of the skin on black: the backdrop above, and below it a surface, an accent, the scrim, and the Clips
// and Camera rail chips.
constexpr char kSkinSampler[] = R"(
    Backdrop { objectName: "Backdrop"; width: 640; height: 180 }
    Rectangle { objectName: "Surface"; x: 0; y: 300; width: 40; height: 40; color: Skin.skinSurface }
    Rectangle { objectName: "Accent"; x: 50; y: 300; width: 40; height: 40; color: Skin.skinAccent }
    Rectangle { objectName: "Scrim"; x: 100; y: 300; width: 40; height: 40; color: Skin.skinScrim }
    Repeater {
        model: 9
        Rectangle {
            readonly property var look: Skin.railChips.length ? Skin.railChips[index] : null
            x: 150 + 50 * index; y: 300; width: 40; height: 40; radius: 10
            gradient: Gradient {
                GradientStop { position: 0; color: look ? look.top : "transparent" }
                GradientStop { position: 1; color: look ? look.bottom : "transparent" }
            }
            border.color: look ? look.border : "transparent"
            border.width: look ? look.borderWidth : 0
            Glyph { anchors.centerIn: parent; size: 20; glyph: "\uE722"; color: look ? look.icon : "white" }
        }
    }
)";

// Reaches the Skin object from C++ by way of a throwaway QML object that holds it in a property.
// The colour is returned by value, so it outlives that object. A name that Skin lacks yields an
// invalid QColor rather than an error.
QColor SkinProperty(QQmlEngine& engine, const char* name) {
  QQmlComponent component(&engine);
  component.setData("import QtQml\nimport Pelmorant.Controls\nQtObject { readonly property QtObject skin: Skin }",
                    QUrl(QStringLiteral("qrc:/tests/SkinReference.qml")));
  const std::unique_ptr<QObject> reference(component.create());
  return qvariant_cast<QObject*>(reference->property("skin"))->property(name).value<QColor>();
}

// `argb` laid over black, as the window composes it.
QColor OverBlack(ArgbColor argb) {
  // Blending over black just scales each channel by alpha, and adding 0.5 rounds to nearest.
  // 0x29FFB340 has alpha 41/255, so it becomes red 41, green 29, blue 10.
  const double alpha = static_cast<double>(argb >> 24) / 255.0;
  return QColor(static_cast<int>(((argb >> 16) & 0xFF) * alpha + 0.5),
                static_cast<int>(((argb >> 8) & 0xFF) * alpha + 0.5), static_cast<int>((argb & 0xFF) * alpha + 0.5));
}

// One step of difference per channel is allowed, because the renderer may round a blend
// differently from OverBlack. Alpha is not compared.
void ExpectNear(QColor actual, QColor expected, const char* what) {
  EXPECT_LE(std::abs(actual.red() - expected.red()), 1) << what << " " << actual.name().toStdString();
  EXPECT_LE(std::abs(actual.green() - expected.green()), 1) << what << " " << actual.name().toStdString();
  EXPECT_LE(std::abs(actual.blue() - expected.blue()), 1) << what << " " << actual.name().toStdString();
}

// ChipPixel depends on the Repeater's layout in the sampler: chip 2 starts at x 250 and its
// 20-pixel icon at x 260, so the sample at (255, 320) hits only the chip's fill. Moving the chips
// there means changing the sum here.
class WindowSkinTest : public ::testing::Test {
 protected:
  // The pixel at the chip's middle-left (clear of the icon) of rail item `index`.
  QColor ChipPixel(const QImage& picture, int index) const { return picture.pixelColor(150 + 50 * index + 5, 320); }

  // The skin is built from the scene's engine and the desktop, so both are declared before it and
  // are destroyed after it.
  ControlsScene scene_{"#000000", kSkinSampler};
  FakeDesktopAppearance desktop_;
  // Optional so that a test can end the skin early while the engine and the desktop live on.
  std::optional<WindowSkin> skin_{std::in_place, scene_.Engine(), desktop_};
};

TEST_F(WindowSkinTest, EachStyleLightAndDarkWritesItsElevenColoursAndBackdrop) {
  // Indexed by the style's number and then by dark, so the rows must stand in the order of
  // AppearanceStyle's values.
  const char* pictureNames[3][2] = {{"skin-solid-light", "skin-solid-dark"},
                                    {"skin-glass-light", "skin-glass-dark"},
                                    {"skin-frost-light", "skin-frost-dark"}};
  for (const AppearanceStyle style : {AppearanceStyle::Solid, AppearanceStyle::Glass, AppearanceStyle::Frost}) {
    for (const bool dark : {false, true}) {
      skin_->ApplyAppearance({style, dark ? AppearanceMode::Dark : AppearanceMode::Light});
      scene_.Settle();
      // No high contrast colours are passed, so this is the plain palette of the style and theme.
      const SkinBrushes expected = SkinBrushes::For(static_cast<std::int32_t>(style), dark, std::nullopt);
      SCOPED_TRACE(::testing::Message() << "style " << static_cast<int>(style) << " dark " << dark);
      EXPECT_EQ(skin_->Brushes(), expected);
      for (const SkinColorProperty& property : SkinColorProperties()) {
        // Each entry pairs a QML property name with a pointer to the matching SkinBrushes member,
        // so an entry added to the table is checked here without touching the test.
        EXPECT_EQ(SkinProperty(scene_.Engine(), property.Name).rgba(), expected.*property.Member) << property.Name;
      }
      const QImage picture = scene_.Picture(pictureNames[static_cast<int>(style)][dark ? 1 : 0]);
      // Both samples are the centres of their 40-pixel squares: (20, 320) in the one at x 0 and
      // (70, 320) in the one at x 50.
      ExpectNear(picture.pixelColor(20, 320), OverBlack(expected.Surface), "surface");
      ExpectNear(picture.pixelColor(70, 320), OverBlack(expected.Accent), "accent");
      // The solid style goes without the backdrop; the other two show it.
      EXPECT_EQ(scene_.Find("Backdrop")->isVisible(), style != AppearanceStyle::Solid);
    }
  }
}

TEST_F(WindowSkinTest, FrostPaintsTheClipsChipWithItsTintByTheTheme) {
  skin_->ApplyAppearance({AppearanceStyle::Frost, AppearanceMode::Dark});
  scene_.Settle();
  // Clips is chip 0. Its tint is nearly transparent, so over black only about (41, 29, 10) is left
  // to see.
  ExpectNear(ChipPixel(scene_.Picture("frost-chips-dark"), 0), OverBlack(0x29FFB340), "dark Clips chip");
  skin_->ApplyAppearance({AppearanceStyle::Frost, AppearanceMode::Light});
  scene_.Settle();
  // The light theme uses another hue and a lower alpha, 0x1F, which gives about (24, 11, 0) over
  // black.
  ExpectNear(ChipPixel(scene_.Picture("frost-chips-light"), 0), OverBlack(0x1FC25E00), "light Clips chip");
}

TEST_F(WindowSkinTest, HighContrastTakesThePalettesColoursAndClearsTheChipsUntilItIsOff) {
  skin_->ApplyAppearance({AppearanceStyle::Glass, AppearanceMode::Dark});
  scene_.Settle();
  // Shows that the chip is painted to begin with; otherwise the black found under high contrast
  // would prove nothing.
  EXPECT_NE(ChipPixel(scene_.Picture("glass-dark"), 2), QColor(Qt::black));
  desktop_.Change({false, true});
  // 0xFF0A0B10 is the background of dark Glass, so the wait ends once the skin has left its normal
  // colours.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return skin_->Brushes().Background != 0xFF0A0B10; }));
  const HighContrastColors contrast = PaletteHighContrastColors();
  EXPECT_EQ(skin_->Brushes(), SkinBrushes::For(SkinPalette::kGlass, true, contrast));
  // The scrim keeps the red, green and blue of the palette's window colour but gets alpha 0x99,
  // which is 60 %.
  EXPECT_EQ(SkinProperty(scene_.Engine(), "skinScrim").rgba(), (contrast.Window & 0x00FFFFFF) | 0x99000000);
  scene_.Settle();
  const QImage contrasted = scene_.Picture("skin-high-contrast");
  EXPECT_EQ(ChipPixel(contrasted, 2), QColor(Qt::black));  // a bare chip shows the window
  EXPECT_FALSE(scene_.Find("Backdrop")->isVisible());
  desktop_.Change({false, false});
  // Turning contrast off must bring back the style chosen before, without another call to
  // ApplyAppearance.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return skin_->Brushes().Background == 0xFF0A0B10; }));
  scene_.Settle();
  EXPECT_NE(ChipPixel(scene_.Picture("glass-dark-again"), 2), QColor(Qt::black));
  EXPECT_TRUE(scene_.Find("Backdrop")->isVisible());
}

TEST_F(WindowSkinTest, TheSystemModeFollowsTheDesktopsColourScheme) {
  skin_->ApplyAppearance({AppearanceStyle::Solid, AppearanceMode::System});
  // The fake desktop starts out light, so the system mode begins with the light Solid background.
  EXPECT_EQ(SkinProperty(scene_.Engine(), "skinBackground").rgba(), 0xFFEEF0F5u);
  desktop_.Change({true, false});
  ASSERT_TRUE(
      testing::RunEventsUntil([&] { return SkinProperty(scene_.Engine(), "skinBackground").rgba() == 0xFF0E1014u; }));
  EXPECT_TRUE(skin_->Dark());
  // A chosen mode holds whatever the desktop prefers.
  skin_->ApplyAppearance({AppearanceStyle::Solid, AppearanceMode::Light});
  desktop_.Change({true, false});
  // No change is expected here, so there is nothing to wait for; settling gives a wrongly queued
  // update the chance to run before the checks.
  scene_.Settle();
  EXPECT_FALSE(skin_->Dark());
  EXPECT_EQ(SkinProperty(scene_.Engine(), "skinBackground").rgba(), 0xFFEEF0F5u);
}

// The program's windows draw a disabled button's text in the muted colour and an enabled one's in
// the text colour, in every skin the window switches to while open.
TEST_F(WindowSkinTest, ASkinnedWindowDimsTheTextOfDisabledControls) {
  QQmlComponent component(&scene_.Engine());
  component.setData(R"(
      import QtQuick
      import QtQuick.Controls.Basic
      import Pelmorant.Controls
      SkinnedWindow {
          width: 200; height: 100
          Button { objectName: "Off"; text: "Off"; enabled: false }
          Button { objectName: "On"; y: 50; text: "On" }
      })",
                    QUrl(QStringLiteral("qrc:/tests/SkinnedButtons.qml")));
  const std::unique_ptr<QObject> window(component.create());
  // Stops the test here with the QML errors, as the lookups below would go through a null pointer.
  ASSERT_TRUE(window) << component.errorString().toStdString();
  // The text colour belongs to the button's content item, not to the button, so it is read one
  // level down.
  const auto textColour = [&](const char* name) {
    const auto* button = window->findChild<QQuickItem*>(name);
    return qvariant_cast<QObject*>(button->property("contentItem"))->property("color").value<QColor>();
  };
  // Going back to light at the end shows that the open window follows every switch, and not just
  // the first one.
  for (const bool dark : {false, true, false}) {
    skin_->ApplyAppearance({AppearanceStyle::Solid, dark ? AppearanceMode::Dark : AppearanceMode::Light});
    scene_.Settle();
    SCOPED_TRACE(dark ? "dark" : "light");
    EXPECT_EQ(textColour("Off"), SkinProperty(scene_.Engine(), "skinMuted"));
    EXPECT_EQ(textColour("On"), SkinProperty(scene_.Engine(), "skinText"));
  }
}

// No events run between the desktop's change and the reset, so whatever the change queued comes up
// in Settle, after the skin has gone. The light background must still stand then, as the skin
// wrote it before the change.
TEST_F(WindowSkinTest, AGoneSkinLeavesTheDesktopAndTheQueueAlone) {
  desktop_.Change({true, false});
  skin_.reset();
  EXPECT_FALSE(desktop_.HasHandler());
  scene_.Settle();
  EXPECT_EQ(SkinProperty(scene_.Engine(), "skinBackground").rgba(), 0xFFEEF0F5u);
}

}  // namespace
}  // namespace pelmorant
