#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickWindow>
#include <cstdlib>

#include "Pelmorant.App/windows/MainWindowScene.h"

namespace pelmorant {
namespace {

class MainWindowSkinTest : public testing::MainWindowScene {
 protected:
  QImage Picture(const char* name) const {
    Settle();
    const QImage picture = window_->Window().grabWindow();
    if (const char* folder = std::getenv("PELMORANT_TEST_PICTURES")) {
      picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + ".png");
    }
    return picture;
  }
};

TEST_F(MainWindowSkinTest, TheViewModelsAppearanceReskinsTheWindow) {
  MainViewModel& vm = Attached();
  struct Case {
    int Style;
    int Mode;
    const char* Picture;
    QColor Background;
    bool Backdrop;
  };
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
    EXPECT_EQ(window_->Window().color(), c.Background) << c.Picture;
    EXPECT_EQ(Item("Backdrop")->isVisible(), c.Backdrop) << c.Picture;
    Picture(c.Picture);
  }
}

}  // namespace
}  // namespace pelmorant
