/*
 * Checks the 32 by 32 state icons, which are the program icon with a coloured badge in the lower
 * right, and the provider that serves them to QML by state number.
 */
#include "Pelmorant.App/shell/StateIcons.h"

#include <gtest/gtest.h>

#include "support/QmlScene.h"

namespace pelmorant {
namespace {

TEST(StateIconsTest, EachStateIsTheProgramIconWithItsBadgeMadeOnce) {
  EnsureGuiApplication();
  const QImage& program = StateIcons::ProgramImage();
  ASSERT_EQ(program.size(), QSize(32, 32));
  const QImage live = StateIcons::ImageFor(0);
  EXPECT_EQ(live.pixel(25, 25), qRgba(46, 158, 91, 255)) << "the green disc";
  EXPECT_EQ(live.pixel(8, 8), program.pixel(8, 8)) << "the rest is the program icon";
  EXPECT_EQ(StateIcons::ImageFor(1).pixel(25, 25), qRgba(217, 45, 32, 255));
  // Equal cache keys mean the same shared image data, so the second call did not draw the icon
  // again.
  EXPECT_EQ(StateIcons::For(3).cacheKey(), StateIcons::For(3).cacheKey());
  EXPECT_NE(StateIcons::For(3).cacheKey(), StateIcons::For(0).cacheKey());

  StateIconProvider provider;
  QSize size;
  const QImage served = provider.requestImage(QStringLiteral("2"), &size, QSize());
  EXPECT_EQ(size, QSize(32, 32));
  EXPECT_EQ(served, StateIcons::ImageFor(2));
}

}  // namespace
}  // namespace pelmorant
