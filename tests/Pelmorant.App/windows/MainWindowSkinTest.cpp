/*
 * Changes the appearance from two sides, the view model's style and mode and the fake desktop's
 * look, and checks the window's colour and backdrop after each change. A further test covers the
 * title text in full screen. Each change is followed by Settle before anything is read, so that
 * the bindings have caught up.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickWindow>

#include "Pelmorant.App/windows/MainWindowScene.h"

namespace pelmorant {
namespace {

using MainWindowSkinTest = testing::MainWindowScene;

TEST_F(MainWindowSkinTest, TheViewModelsAppearanceReskinsTheWindow) {
  MainViewModel& vm = Attached();
  struct Case {
    int Style;
    int Mode;
    const char* Picture;
    QColor Background;
    bool Backdrop;
  };
  // Mode 1 is light and 2 is dark. One window runs through the rows in order, so each row also
  // proves that nothing of the skin before it stays behind, such as the backdrop that style 0
  // lacks.
  const Case cases[] = {
      {0, 1, "main-window-solid-light", QColor(0xEE, 0xF0, 0xF5), false},
      {0, 2, "main-window-solid-dark", QColor(0x0E, 0x10, 0x14), false},
      {1, 1, "main-window-glass-light", QColor(0xE9, 0xEC, 0xF4), true},
      {1, 2, "main-window-glass-dark", QColor(0x0A, 0x0B, 0x10), true},
      {2, 1, "main-window-frost-light", QColor(0xE9, 0xEC, 0xF4), true},
      {2, 2, "main-window-frost-dark", QColor(0x10, 0x12, 0x18), true},
  };
  for (const Case& c : cases) {
    vm.SetAppearanceStyleIndex(c.Style);
    vm.SetAppearanceModeIndex(c.Mode);
    Settle();
    EXPECT_EQ(Window().color(), c.Background) << c.Picture;
    EXPECT_EQ(Item("Backdrop")->isVisible(), c.Backdrop) << c.Picture;
    Picture(c.Picture);
  }
}

TEST_F(MainWindowSkinTest, TheDesktopsDarkModeAndHighContrastReskinTheWindow) {
  MainViewModel& vm = Attached();
  vm.SetAppearanceStyleIndex(1);  // Glass, following the desktop
  vm.SetAppearanceModeIndex(0);
  Settle();
  EXPECT_EQ(Window().color(), QColor(0xE9, 0xEC, 0xF4));
  // The view model stays at mode 0 from here on, so the colour can change only through the
  // desktop.
  desktop_->Change({.Dark = true, .HighContrast = false});
  Settle();
  EXPECT_EQ(Window().color(), QColor(0x0A, 0x0B, 0x10)) << "the portal's dark scheme";

  desktop_->Change({.Dark = true, .HighContrast = true});
  Settle();
  // In high contrast the colour comes from the application's palette, not from the style, so it is
  // compared with the palette instead of a fixed value.
  EXPECT_EQ(Window().color(), QGuiApplication::palette().color(QPalette::Window));
  EXPECT_FALSE(Item("Backdrop")->isVisible()) << "high contrast draws no backdrop";
  Picture("main-window-high-contrast");

  desktop_->Change({.Dark = true, .HighContrast = false});
  Settle();
  EXPECT_EQ(Window().color(), QColor(0x0A, 0x0B, 0x10));
  EXPECT_TRUE(Item("Backdrop")->isVisible());
}

TEST_F(MainWindowSkinTest, TheTitleShowsInsideTheWindowExceptInFullScreen) {
  Attached();
  EXPECT_EQ(Read("TitleText", "text").toString(), "Pelmorant");
  EXPECT_TRUE(Shows("TitleText"));
  Window().showFullScreen();
  Settle();
  EXPECT_FALSE(Shows("TitleText"));
  Window().showNormal();
  Settle();
  EXPECT_TRUE(Shows("TitleText"));
}

}  // namespace
}  // namespace pelmorant
