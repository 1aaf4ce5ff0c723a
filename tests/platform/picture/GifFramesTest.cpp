#include "platform/picture/GifFrames.h"

#include <gtest/gtest.h>

#include "platform/core/PlatformError.h"
#include "platform/picture/PictureError.h"
#include "support/Files.h"
#include "support/GifWriter.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::GifTestFrame;

const std::vector<GifColorType> kFrameColours = {{255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};

std::vector<std::uint8_t> Indexes(std::initializer_list<std::uint8_t> values) { return values; }

TEST(GifFramesTest, ReadsEveryFramesPlaceDelayDisposalAndPixels) {
  testing::TempFolder folder;
  const auto path = folder / "three.gif";
  testing::WriteGif(
      path, 5, 4, kFrameColours,
      {GifTestFrame{0, 0, 2, 2, Indexes({1, 2, 3, 0}), 7, 1, 0}, GifTestFrame{3, 2, 2, 1, Indexes({2, 2}), 12, 2},
       GifTestFrame{1, 1, 1, 1, Indexes({3}), 0, 3, NO_TRANSPARENT_COLOR, false}});
  EXPECT_EQ(GifFrames::CountFrames(path), 3);
  const GifFrames gif(path);
  EXPECT_EQ(gif.ScreenWidth(), 5);
  EXPECT_EQ(gif.ScreenHeight(), 4);
  ASSERT_EQ(gif.FrameCount(), 3);

  struct Expected {
    std::int32_t left, top, width, height, delay, disposal;
  };
  const Expected expected[] = {{0, 0, 2, 2, 70, 1}, {3, 2, 2, 1, 120, 2}, {1, 1, 1, 1, 0, 0}};
  for (std::int32_t i = 0; i < 3; ++i) {
    const auto info = gif.Info(i);
    const auto& e = expected[i];
    EXPECT_EQ((std::array{info.Left, info.Top, info.Width, info.Height, info.DelayMs, info.Disposal}),
              (std::array{e.left, e.top, e.width, e.height, e.delay, e.disposal}))
        << "frame " << i;
  }
  std::vector<std::uint8_t> bgra;
  gif.Decode(0, bgra);
  // Red, blue, green, then the transparent index 0.
  EXPECT_EQ(bgra, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0}));
  gif.Decode(2, bgra);
  // No control block: index 0 would be opaque, index 3 is green.
  EXPECT_EQ(bgra, (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST(GifFramesTest, InterlacedFramesComeOutRowByRow) {
  testing::TempFolder folder;
  const auto path = folder / "interlaced.gif";
  std::vector<std::uint8_t> indexes;
  for (int row = 0; row < 10; ++row) indexes.push_back(static_cast<std::uint8_t>(row % 4));
  GifTestFrame frame{0, 0, 1, 10, indexes};
  frame.Interlaced = true;
  testing::WriteGif(path, 1, 10, kFrameColours, {frame});
  const GifFrames gif(path);
  std::vector<std::uint8_t> bgra;
  gif.Decode(0, bgra);
  for (int row = 0; row < 10; ++row) {
    const auto& c = kFrameColours[static_cast<std::size_t>(row % 4)];
    EXPECT_EQ((std::array{bgra[row * 4], bgra[row * 4 + 1], bgra[row * 4 + 2]}), (std::array{c.Blue, c.Green, c.Red}))
        << row;
  }
}

TEST(GifFramesTest, DamagedMissingAndForeignFilesAreRefused) {
  testing::TempFolder folder;
  const auto good = folder / "good.gif";
  testing::WriteGif(good, 4, 4, kFrameColours, {GifTestFrame{0, 0, 4, 4, std::vector<std::uint8_t>(16, 1)}});
  const auto text = testing::ReadText(good);
  testing::WriteText(folder / "cut.gif", text.substr(0, text.size() - 6));
  testing::WriteText(folder / "text.gif", "this is not a picture");
  for (const auto* name : {"cut.gif", "text.gif"}) {
    EXPECT_THROW(GifFrames{folder / name}, PictureError) << name;
    EXPECT_THROW(GifFrames::CountFrames(folder / name), PictureError) << name;
  }
  try {
    GifFrames{folder / "text.gif"};
  } catch (const PictureError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Could not read the GIF picture " + (folder / "text.gif").string() + ": ", 0),
              0u)
        << e.what();
  }
  EXPECT_THROW(GifFrames{folder / "missing.gif"}, PlatformError);
}

}  // namespace
}  // namespace pelmorant
