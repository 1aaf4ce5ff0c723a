#include "platform/picture/PictureCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "platform/core/PlatformError.h"
#include "platform/picture/PictureError.h"
#include "support/Files.h"
#include "support/GifWriter.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "support/WebpWriter.h"

namespace pelmorant {
namespace {

using testing::GifTestFrame;
using testing::kGifTestColours;

// A 3x2 picture: opaque blue, half-transparent green, clear; opaque red, white, black.
const std::vector<std::uint8_t> kPixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0,
                                           0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};

TEST(PictureCodecTest, PngDecodesToTheStraightPixelsItHolds) {
  const testing::TempFolder folder;
  testing::WritePng(folder / "p.png", 3, 2, kPixels);
  const PictureInfo info = PictureCodec::Probe(folder / "p.png");
  EXPECT_EQ(info.Format, PictureFormat::Png);
  EXPECT_EQ((std::array{info.Width, info.Height, info.FrameCount, info.LargestFrameWidth, info.LargestFrameHeight}),
            (std::array{3, 2, 1, 3, 2}));
  const StillPicture still = PictureCodec::DecodeStill(folder / "p.png");
  EXPECT_EQ(still.Width, 3);
  EXPECT_EQ(still.Height, 2);
  EXPECT_EQ(still.Orientation, 1);
  EXPECT_EQ(still.Bgra, kPixels);
}

TEST(PictureCodecTest, JpegDecodesOpaqueWithTheOrientationItStores) {
  const testing::TempFolder folder;
  struct Case {
    const char* name;
    std::optional<std::uint16_t> stored;
    std::int32_t read;
  };
  const Case cases[] = {{"plain.jpg", std::nullopt, 1}, {"turned.jpg", 6, 6}, {"mirrored.jpg", 2, 2}, {"bad.jpg", 9, 1}};
  for (const Case& c : cases) {
    testing::WriteJpeg(folder / c.name, 40, 24, 200, 40, 10, c.stored);
    const PictureInfo info = PictureCodec::Probe(folder / c.name);
    EXPECT_EQ(info.Format, PictureFormat::Jpeg) << c.name;
    EXPECT_EQ((std::array{info.Width, info.Height, info.FrameCount}), (std::array{40, 24, 1})) << c.name;
    const StillPicture still = PictureCodec::DecodeStill(folder / c.name);
    EXPECT_EQ(still.Orientation, c.read) << c.name;
    ASSERT_EQ(still.Bgra.size(), 40u * 24 * 4) << c.name;
    // The stored picture is not turned; its colour comes back within the JPEG's error.
    EXPECT_EQ((std::array{still.Width, still.Height}), (std::array{40, 24})) << c.name;
    const std::uint8_t* middle = &still.Bgra[(12 * 40 + 20) * 4];
    EXPECT_LE(std::abs(middle[0] - 10), 4) << c.name;
    EXPECT_LE(std::abs(middle[1] - 40), 4) << c.name;
    EXPECT_LE(std::abs(middle[2] - 200), 4) << c.name;
    EXPECT_EQ(middle[3], 255) << c.name;
  }
}

TEST(PictureCodecTest, JpegIsReducedWhileDecodingOnlyAsFarAsTheAskedSide) {
  const testing::TempFolder folder;
  testing::WriteJpeg(folder / "p.jpg", 800, 400, 200, 40, 10);
  testing::WritePng(folder / "p.png", 3, 2, kPixels);
  struct Case {
    const char* name;
    std::int32_t side;
    std::array<std::int32_t, 4> size;  // width, height, full width, full height
  };
  // 800 x 3/8 = 300 is the smallest reduction at least 300 long; 301 needs 4/8.
  for (const Case& c : {Case{"p.jpg", 300, {300, 150, 800, 400}}, Case{"p.jpg", 301, {400, 200, 800, 400}},
                        Case{"p.jpg", 0, {800, 400, 800, 400}}, Case{"p.jpg", 900, {800, 400, 800, 400}},
                        Case{"p.png", 1, {3, 2, 3, 2}}}) {
    const StillPicture still = PictureCodec::DecodeStill(folder / c.name, PictureCodec::kPixelCap, c.side);
    EXPECT_EQ((std::array{still.Width, still.Height, still.FullWidth, still.FullHeight}), c.size) << c.name << c.side;
    EXPECT_EQ(still.Bgra.size(), std::size_t(c.size[0]) * std::size_t(c.size[1]) * 4);
  }
}

TEST(PictureCodecTest, AnimationsAreProbedWithoutDecodingAndDecodeTheirFirstFrame) {
  const testing::TempFolder folder;
  testing::WriteGif(folder / "a.gif", 6, 5, kGifTestColours,
                    {GifTestFrame{1, 1, 2, 3, std::vector<std::uint8_t>(6, 1), 5},
                     GifTestFrame{0, 0, 4, 2, std::vector<std::uint8_t>(8, 2), 5}});
  const PictureInfo gif = PictureCodec::Probe(folder / "a.gif");
  EXPECT_EQ(gif.Format, PictureFormat::Gif);
  EXPECT_EQ((std::array{gif.Width, gif.Height, gif.FrameCount, gif.LargestFrameWidth, gif.LargestFrameHeight}),
            (std::array{6, 5, 2, 4, 3}));
  const StillPicture first = PictureCodec::DecodeStill(folder / "a.gif");
  EXPECT_EQ((std::array{first.Width, first.Height}), (std::array{2, 3}));
  EXPECT_EQ((std::array{first.Bgra[0], first.Bgra[1], first.Bgra[2], first.Bgra[3]}),
            (std::array<std::uint8_t, 4>{0, 0, 255, 255}));

  const std::vector<std::uint8_t> green = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  std::vector<std::uint8_t> blue = green;
  blue[0] = 255;
  blue[1] = 0;
  testing::WriteAnimatedWebp(folder / "a.webp", 2, 2, {green, blue}, {40, 60});
  const PictureInfo webp = PictureCodec::Probe(folder / "a.webp");
  EXPECT_EQ(webp.Format, PictureFormat::Webp);
  EXPECT_EQ((std::array{webp.Width, webp.Height, webp.FrameCount}), (std::array{2, 2, 2}));
  EXPECT_EQ(PictureCodec::DecodeStill(folder / "a.webp").Bgra, green);
}

TEST(PictureCodecTest, PicturesOverThePixelCapAreRefusedBeforeDecoding) {
  const testing::TempFolder folder;
  testing::WritePng(folder / "p.png", 3, 2, kPixels);
  testing::WriteJpeg(folder / "p.jpg", 3, 2, 0, 0, 0);
  testing::WriteGif(folder / "p.gif", 3, 2, kGifTestColours,
                    {GifTestFrame{0, 0, 3, 2, std::vector<std::uint8_t>(6, 1)}});
  for (const char* name : {"p.png", "p.jpg", "p.gif"}) {
    try {
      PictureCodec::DecodeStill(folder / name, 5);
      ADD_FAILURE() << name << " was decoded";
    } catch (const PictureError& error) {
      EXPECT_EQ(error.Code(), EFBIG) << name;
      EXPECT_EQ(error.what(), "Could not read the picture " + (folder / name).string() +
                                  ": it is 3x2 pixels, more than the 5 pixels a picture may have.");
    }
    EXPECT_EQ(PictureCodec::DecodeStill(folder / name, 6).Width, 3) << name;
  }
}

TEST(PictureCodecTest, JpegBytesAloneAreDecodedAndOtherPicturesRefusedUnread) {
  const testing::TempFolder folder;
  testing::WriteJpeg(folder / "p.jpg", 3, 2, 0, 0, 255);
  testing::WritePng(folder / "p.png", 3, 2, kPixels);
  const auto bytesOf = [&](const char* name) {
    const std::string text = testing::ReadText(folder / name);
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  const StillPicture jpeg = PictureCodec::DecodeJpegBytes(bytesOf("p.jpg"), "sent");
  EXPECT_EQ((std::array{jpeg.Width, jpeg.Height}), (std::array{3, 2}));
  EXPECT_GT(jpeg.Bgra[0], 240);
  try {
    PictureCodec::DecodeJpegBytes(bytesOf("p.png"), "sent");
    ADD_FAILURE() << "the PNG was decoded";
  } catch (const PictureError& error) {
    EXPECT_STREQ(error.what(), "Could not read the picture sent: it is not a JPEG picture.");
  }
  try {
    PictureCodec::DecodeJpegBytes(bytesOf("p.jpg"), "sent", 5);
    ADD_FAILURE() << "the JPEG over the cap was decoded";
  } catch (const PictureError& error) {
    EXPECT_EQ(error.Code(), EFBIG);
  }
}

TEST(PictureCodecTest, ForeignDamagedAndMissingFilesAreRefused) {
  const testing::TempFolder folder;
  testing::WriteText(folder / "text.png", "this is not a picture");
  testing::WritePng(folder / "whole.png", 3, 2, kPixels);
  const std::string png = testing::ReadText(folder / "whole.png");
  testing::WriteText(folder / "cut.png", png.substr(0, 20));
  testing::WriteText(folder / "cut.jpg", "\xff\xd8\xff\xe0 and then nothing");
  for (const char* name : {"text.png", "cut.png", "cut.jpg"}) {
    EXPECT_THROW(PictureCodec::DecodeStill(folder / name), PictureError) << name;
  }
  try {
    PictureCodec::Probe(folder / "text.png");
    ADD_FAILURE();
  } catch (const PictureError& error) {
    EXPECT_EQ(error.Code(), EBADMSG);
    EXPECT_EQ(error.what(), "Could not read the picture " + (folder / "text.png").string() +
                                ": it is not a PNG, JPEG, GIF, WebP or BMP picture.");
  }
  EXPECT_THROW(PictureCodec::Probe(folder / "missing.png"), PlatformError);
  EXPECT_THROW(PictureCodec::DecodeStill(folder / "missing.png"), PlatformError);
}

}  // namespace
}  // namespace pelmorant
