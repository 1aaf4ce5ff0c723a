/*
 * Writes pictures in several formats to a scratch folder, decodes them with
 * PersonaImageFile::DecodePhoto and compares chosen pixels with the expected colours. Decoded
 * photos hold blue, green, red and alpha bytes, while Rgb makes red-first input for the JPEG
 * writer, so the same colour appears here in both orders. Further tests cover the scaling of large
 * photos and the errors for oversized, damaged and missing files.
 */
#include "engine/faces/PersonaImageFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>

#include "platform/core/PlatformError.h"
#include "platform/picture/PictureError.h"
#include "support/Files.h"
#include "support/GifWriter.h"
#include "support/PictureBytes.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "support/WebpWriter.h"

namespace pelmorant {
namespace {

using testing::LinearRgbProfile;
using testing::PngHeader;
using testing::TempFolder;
using Bgra = std::array<int, 4>;

Bgra PixelAt(const DecodedPhoto& photo, int x, int y) {
  // Rows follow each other without padding: pixel (2, 1) of a photo 3 wide starts at byte (1 * 3 +
  // 2) * 4 = 20. Nothing is bounds-checked here, so callers assert the photo's size first.
  const std::uint8_t* p = &photo.Pixels[(std::size_t(y) * std::size_t(photo.Width) + std::size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Whether the colours are within the JPEG's error of the expected ones.
bool Near(const Bgra& actual, const Bgra& expected, int tolerance = 6) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance) return false;
  }
  return true;
}

std::string Text(const Bgra& p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// RGB pixels of a picture made by `colour(x, y)`.
std::vector<std::uint8_t> Rgb(int width, int height, const std::function<std::array<std::uint8_t, 3>(int, int)>& colour) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t(width) * std::size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto c = colour(x, y);
      rgb.insert(rgb.end(), c.begin(), c.end());
    }
  }
  return rgb;
}

class PersonaImageFileTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(PersonaImageFileTest, DecodesEachFormatUprightAndOpaque) {
  struct Case {
    const char* Name;
    // Some writers capture the pixel arrays below by reference, which holds because the cases run
    // within the same scope.
    std::function<void(const std::filesystem::path&)> Write;
    std::int32_t Width, Height;
    // Points of the decoded photo and their expected colours (blue, green, red, alpha).
    std::vector<std::pair<std::array<int, 2>, Bgra>> Expected;
  };
  // Blue, half-transparent green and fully transparent black, then red, white and black, each with
  // blue first. The expected green stays 255 with alpha 255, so alpha is dropped; blending over
  // black would have given about 128.
  const std::vector<std::uint8_t> pngPixels = {255, 0, 0, 255, 0, 255, 0, 128, 0,   0,   0,   0,
                                               0,   0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
  // Stored 64x32: the left half red, the right half green above and blue below. Orientation 6
  // turns it 90 degrees clockwise: displayed pixel (x, y) is stored pixel (y, 31 - x).
  const auto quarters = Rgb(64, 32, [](int x, int y) -> std::array<std::uint8_t, 3> {
    // For example, displayed (24, 48) is stored (48, 31 - 24 = 7): right half, y under 16, so
    // green. Displayed (8, 48) is stored (48, 23), so blue, which reads {220, 20, 20} once blue
    // comes first.
    if (x < 32) return {220, 20, 20};
    return y < 16 ? std::array<std::uint8_t, 3>{20, 220, 20} : std::array<std::uint8_t, 3>{20, 20, 220};
  });
  const std::vector<Case> cases = {
      {"transparent.png", [&](const auto& path) { testing::WritePng(path, 3, 2, pngPixels); }, 3, 2,
       {{{0, 0}, {255, 0, 0, 255}}, {{1, 0}, {0, 255, 0, 255}}, {{2, 0}, {0, 0, 0, 255}}, {{0, 1}, {0, 0, 255, 255}}}},
      {"turned.jpg", [&](const auto& path) { testing::WriteJpegPixels(path, 64, 32, quarters, 6); }, 32, 64,
       {{{8, 8}, {20, 20, 220, 255}},
        {{24, 8}, {20, 20, 220, 255}},
        {{24, 48}, {20, 220, 20, 255}},
        {{8, 48}, {220, 20, 20, 255}}}},
      {"still.webp",
       [](const auto& path) {
         testing::WriteAnimatedWebp(path, 2, 2, {std::vector<std::uint8_t>{10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255,
                                                                           10, 20, 30, 255}},
                                    {100});
       },
       2, 2, {{{1, 1}, {10, 20, 30, 255}}}},
      {"first.gif",
       [](const auto& path) {
         // Palette entries are red first: index 1 is red and fills the first frame, index 2 is
         // blue and fills the second. The expected red shows that the first frame is taken.
         testing::WriteGif(path, 4, 2, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}},
                           {testing::GifTestFrame{0, 0, 4, 2, std::vector<std::uint8_t>(8, 1), 5},
                            testing::GifTestFrame{0, 0, 4, 2, std::vector<std::uint8_t>(8, 2), 5}});
       },
       4, 2, {{{3, 1}, {0, 0, 255, 255}}}},
      {"linear.jpg",
       [](const auto& path) {
         // The profile makes the values linear, so 128 is 128 / 255 = 0.502 of full light. In sRGB
         // that is 1.055 * 0.502^(1 / 2.4) - 0.055 = 0.737, or 188; ignoring the profile would
         // leave 128.
         testing::WriteJpegPixels(path, 16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 128), std::nullopt,
                                  LinearRgbProfile());
       },
       16, 16, {{{8, 8}, {188, 188, 188, 255}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Write(folder_ / c.Name);
    const DecodedPhoto photo = PersonaImageFile::DecodePhoto(folder_ / c.Name);
    ASSERT_EQ((std::array{photo.Width, photo.Height}), (std::array{c.Width, c.Height}));
    ASSERT_EQ(photo.Pixels.size(), std::size_t(c.Width) * std::size_t(c.Height) * 4);
    for (const auto& [at, colour] : c.Expected) {
      EXPECT_TRUE(Near(PixelAt(photo, at[0], at[1]), colour)) << at[0] << "," << at[1] << ": "
                                                               << Text(PixelAt(photo, at[0], at[1]));
    }
  }
}

TEST_F(PersonaImageFileTest, LargePhotosAreScaledToFitWithin4096) {
  struct Case {
    const char* Name;
    std::int32_t Width, Height, DecodedWidth, DecodedHeight;
  };
  // The JPEG is first reduced by libjpeg (to 4500x3000), then averaged down the rest of the way.
  for (const Case& c : {Case{"big.jpg", 6000, 4000, 4096, 2731}, Case{"wide.png", 5000, 100, 4096, 82}}) {
    // The longer side becomes 4096 and the other keeps the ratio, rounded: 4000 * 4096 / 6000 =
    // 2730.67 gives 2731, and 100 * 4096 / 5000 = 81.92 gives 82.
    SCOPED_TRACE(c.Name);
    const std::filesystem::path path = folder_ / c.Name;
    if (path.extension() == ".jpg") {
      testing::WriteJpeg(path, c.Width, c.Height, 200, 40, 10);
    } else {
      std::vector<std::uint8_t> bgra(std::size_t(c.Width) * std::size_t(c.Height) * 4);
      // Sets red and alpha only; blue and green stay zero from the vector's construction.
      for (std::size_t i = 0; i < bgra.size(); i += 4) bgra[i + 2] = bgra[i + 3] = 255;
      testing::WritePng(path, c.Width, c.Height, bgra);
    }
    const DecodedPhoto photo = PersonaImageFile::DecodePhoto(path);
    EXPECT_EQ((std::array{photo.Width, photo.Height}), (std::array{c.DecodedWidth, c.DecodedHeight}));
    ASSERT_EQ(photo.Pixels.size(), std::size_t(c.DecodedWidth) * std::size_t(c.DecodedHeight) * 4);
    const Bgra expected = path.extension() == ".jpg" ? Bgra{10, 40, 200, 255} : Bgra{0, 0, 255, 255};
    EXPECT_TRUE(Near(PixelAt(photo, c.DecodedWidth / 2, c.DecodedHeight / 2), expected));
    // The last pixel shows that scaling filled the photo to its far corner.
    EXPECT_TRUE(Near(PixelAt(photo, c.DecodedWidth - 1, c.DecodedHeight - 1), expected));
  }
}

TEST_F(PersonaImageFileTest, OversizedDamagedAndMissingFilesAreRefusedWithTheirMessages) {
  // Only a header is written, so the refusal must rest on the stated size: 60000 * 60000 is 3.6
  // billion pixels, against a limit of 268435456, which is 16384 * 16384.
  testing::WriteText(folder_ / "huge.png", PngHeader(60000, 60000));
  try {
    PersonaImageFile::DecodePhoto(folder_ / "huge.png");
    ADD_FAILURE() << "a 60000x60000 picture was decoded";
  } catch (const PictureError& error) {
    EXPECT_EQ(error.Code(), EFBIG);
    EXPECT_EQ(error.what(), "Could not read the picture " + (folder_ / "huge.png").string() +
                                ": it is 60000x60000 pixels, more than the 268435456 pixels a picture may have.");
  }

  // Cut short: the PNG's and the JPEG's picture data end early.
  std::vector<std::uint8_t> pixels(64 * 64 * 4, 90);
  testing::WritePng(folder_ / "whole.png", 64, 64, pixels);
  testing::WriteJpegPixels(folder_ / "whole.jpg", 64, 64,
                           Rgb(64, 64, [](int x, int y) -> std::array<std::uint8_t, 3> {
                             // x * y reaches 3969 and wraps in eight bits, which gives the picture
                             // fine detail and so more compressed data to cut into.
                             return {std::uint8_t(x * 4), std::uint8_t(y * 4), std::uint8_t(x * y)};
                           }));
  for (const char* name : {"png", "jpg"}) {
    const std::string whole = testing::ReadText(folder_ / ("whole." + std::string(name)));
    const std::filesystem::path cut = folder_ / ("cut." + std::string(name));
    testing::WriteText(cut, whole.substr(0, whole.size() * 2 / 3));
    try {
      PersonaImageFile::DecodePhoto(cut);
      ADD_FAILURE() << cut << " was decoded";
    } catch (const PictureError& error) {
      // Damage has a code of its own, apart from the EFBIG above, and the message must name the
      // file that was cut.
      EXPECT_EQ(error.Code(), EBADMSG) << cut;
      EXPECT_NE(std::string(error.what()).find(cut.string()), std::string::npos) << error.what();
    }
  }
  EXPECT_THROW(PersonaImageFile::DecodePhoto(folder_ / "missing.png"), PlatformError);
}

}  // namespace
}  // namespace pelmorant
