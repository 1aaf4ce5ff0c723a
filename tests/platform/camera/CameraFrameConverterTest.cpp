#include "platform/camera/CameraFrameConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/camera/TestPictures.h"
#include "platform/ffmpeg/Nv12Scaler.h"

namespace pelmorant {
namespace {

constexpr int W = CameraFrameConverter::kWidth;
constexpr int H = CameraFrameConverter::kHeight;

std::uint8_t LumaAt(const CameraFramePlanes& planes, int x, int y) {
  return planes.Luma[std::size_t(y) * planes.LumaStride + x];
}
std::uint8_t UAt(const CameraFramePlanes& planes, int cx, int cy) {
  return planes.Chroma[std::size_t(cy) * planes.ChromaStride + cx * 2];
}
std::uint8_t VAt(const CameraFramePlanes& planes, int cx, int cy) {
  return planes.Chroma[std::size_t(cy) * planes.ChromaStride + cx * 2 + 1];
}

TEST(CameraFrameConverterTest, Nv12OfTheOutputSizePassesThroughWithoutACopy) {
  const int pitch = 2048;
  std::vector<std::uint8_t> frame(std::size_t(pitch) * H * 3 / 2, 7);
  CameraFrameConverter converter(CameraPixelFormat::Nv12, W, H, pitch);
  const auto planes = converter.Convert(frame);
  ASSERT_TRUE(planes);
  EXPECT_EQ(planes->Luma.data(), frame.data());
  EXPECT_EQ(planes->LumaStride, pitch);
  EXPECT_EQ(planes->Chroma.data(), frame.data() + std::size_t(pitch) * H);
  EXPECT_EQ(planes->ChromaStride, pitch);
}

TEST(CameraFrameConverterTest, YuyvBecomesNv12SampleForSample) {
  const int pitch = W * 2 + 64;
  const auto luma = [](int x, int y) { return std::uint8_t(16 + (x * 7 + y * 3) % 220); };
  const auto u = [](int x, int) { return std::uint8_t(16 + (x / 2 * 5) % 224); };
  const auto v = [](int x, int) { return std::uint8_t(240 - (x / 2 * 3) % 224); };
  const auto frame = test::MakeYuyv(W, H, pitch, luma, u, v);
  CameraFrameConverter converter(CameraPixelFormat::Yuyv, W, H, pitch);
  const auto planes = converter.Convert(frame);
  ASSERT_TRUE(planes);
  EXPECT_EQ(planes->LumaStride, W);
  EXPECT_EQ(planes->ChromaStride, W);
  int worst = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) worst = std::max(worst, std::abs(LumaAt(*planes, x, y) - luma(x, y)));
  }
  for (int cy = 0; cy < H / 2; ++cy) {
    for (int cx = 0; cx < W / 2; ++cx) {
      worst = std::max(worst, std::abs(UAt(*planes, cx, cy) - u(cx * 2, 0)));
      worst = std::max(worst, std::abs(VAt(*planes, cx, cy) - v(cx * 2, 0)));
    }
  }
  EXPECT_LE(worst, 1);
}

struct FlatCase {
  CameraPixelFormat Format;
  int Width, Height;
};

class ScaledFlatPictureTest : public ::testing::TestWithParam<FlatCase> {};

TEST_P(ScaledFlatPictureTest, StaysFlatAtTheOutputSize) {
  const FlatCase c = GetParam();
  std::vector<std::uint8_t> frame;
  int pitch = c.Width;
  if (c.Format == CameraPixelFormat::Yuyv) {
    pitch = c.Width * 2;
    frame = test::MakeYuyv(c.Width, c.Height, pitch, [](int, int) { return 100; }, [](int, int) { return 90; },
                           [](int, int) { return 200; });
  } else {
    frame.assign(std::size_t(c.Width) * c.Height * 3 / 2, 100);
    for (std::size_t i = std::size_t(c.Width) * c.Height; i < frame.size(); i += 2) {
      frame[i] = 90;
      frame[i + 1] = 200;
    }
  }
  CameraFrameConverter converter(c.Format, c.Width, c.Height, pitch);
  const auto planes = converter.Convert(frame);
  ASSERT_TRUE(planes);
  for (const auto& [x, y] : {std::pair{0, 0}, {W - 1, H - 1}, {W / 2, H / 3}, {17, H - 5}}) {
    EXPECT_NEAR(LumaAt(*planes, x, y), 100, 1);
    EXPECT_NEAR(UAt(*planes, x / 2, y / 2), 90, 1);
    EXPECT_NEAR(VAt(*planes, x / 2, y / 2), 200, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledFlatPictureTest,
                         ::testing::Values(FlatCase{CameraPixelFormat::Yuyv, 640, 480},
                                         FlatCase{CameraPixelFormat::Nv12, 1280, 720},
                                         FlatCase{CameraPixelFormat::Nv12, 3840, 2160}),
                         [](const ::testing::TestParamInfo<FlatCase>& info) {
                           const FlatCase& c = info.param;
                           return std::string(c.Format == CameraPixelFormat::Yuyv ? "Yuyv" : "Nv12") +
                                  std::to_string(c.Width) + "x" + std::to_string(c.Height);
                         });

// The repacked 1920x1080 YUYV frame is byte for byte what libswscale's nearest-row conversion
// gives (its luma, and the chroma of the second row of each pair), on random bytes and at pitches
// with and without padding.
TEST(CameraFrameConverterTest, YuyvOfTheOutputSizeEqualsLibswscalesConversion) {
  for (const int pitch : {W * 2, W * 2 + 64, W * 2 + 6}) {
    SCOPED_TRACE(pitch);
    std::mt19937 random(pitch);
    std::vector<std::uint8_t> frame(std::size_t(pitch) * H);
    for (auto& byte : frame) byte = std::uint8_t(random() >> 24);
    std::vector<std::uint8_t> expected(std::size_t(W) * H * 3 / 2);
    Nv12Scaler scaler(W, H);
    const std::uint8_t* planes[] = {frame.data()};
    const int strides[] = {pitch};
    scaler.Scale(planes, strides, AV_PIX_FMT_YUYV422, W, H, false, expected.data(), expected.data() + W * H);
    CameraFrameConverter converter(CameraPixelFormat::Yuyv, W, H, pitch);
    const auto converted = converter.Convert(frame);
    ASSERT_TRUE(converted);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), converted->Luma.begin()));
  }
}

// Blocks of one full-range colour each: the decoded picture comes out in limited range.
TEST(CameraFrameConverterTest, MjpegIsDecodedAndMappedToLimitedRange) {
  struct Block {
    std::uint8_t Y, U, V;
  };
  const std::vector<Block> blocks = {{0, 128, 128}, {255, 128, 128}, {128, 0, 255}, {60, 255, 0}, {200, 100, 160}};
  const int blockWidth = W / int(blocks.size()) / 16 * 16;
  const auto blockAt = [&](int x) { return blocks[std::min<std::size_t>(x / blockWidth, blocks.size() - 1)]; };
  const auto frame = test::EncodeMjpeg(
      W, H, [&](int x, int) { return blockAt(x).Y; }, [&](int x, int) { return blockAt(x).U; },
      [&](int x, int) { return blockAt(x).V; });
  CameraFrameConverter converter(CameraPixelFormat::Mjpeg, W, H, 0);
  const auto planes = converter.Convert(frame);
  ASSERT_TRUE(planes);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const int x = int(i) * blockWidth + blockWidth / 2;
    const double y = 16 + blocks[i].Y * 219.0 / 255;
    const double u = 128 + (blocks[i].U - 128) * 224.0 / 255;
    const double v = 128 + (blocks[i].V - 128) * 224.0 / 255;
    SCOPED_TRACE(i);
    EXPECT_NEAR(LumaAt(*planes, x, H / 2), y, 2);
    EXPECT_NEAR(UAt(*planes, x / 2, H / 4), u, 2);
    EXPECT_NEAR(VAt(*planes, x / 2, H / 4), v, 2);
  }
}

TEST(CameraFrameConverterTest, DamagedMjpegIsDroppedAndTheNextFrameDecodes) {
  const auto good = test::EncodeMjpeg(
      640, 480, [](int, int) { return 255; }, [](int, int) { return 128; }, [](int, int) { return 128; });
  std::vector<std::uint8_t> damaged(4000);
  for (std::size_t i = 0; i < damaged.size(); ++i) damaged[i] = std::uint8_t(i * 131 + 7);
  CameraFrameConverter converter(CameraPixelFormat::Mjpeg, 640, 480, 0);
  EXPECT_FALSE(converter.Convert(damaged));
  EXPECT_FALSE(converter.Convert({}));
  const auto planes = converter.Convert(good);
  ASSERT_TRUE(planes);
  EXPECT_NEAR(LumaAt(*planes, W / 2, H / 2), 235, 2);
}

TEST(CameraFrameConverterTest, ShortFramesAreDropped) {
  struct Case {
    CameraPixelFormat Format;
    int Width, Height, Pitch;
    std::size_t Bytes;
  };
  const Case cases[] = {
      // NV12 needs pitch x (rows - 1) + width bytes for its last chroma row.
      {CameraPixelFormat::Nv12, W, H, 2048, std::size_t(2048) * (H + H / 2 - 1) + W - 1},
      {CameraPixelFormat::Nv12, 640, 480, 640, 640 * 720 - 1},
      {CameraPixelFormat::Yuyv, 640, 480, 1280, std::size_t(1280) * 480 - 1},
  };
  for (const Case& c : cases) {
    CameraFrameConverter converter(c.Format, c.Width, c.Height, c.Pitch);
    std::vector<std::uint8_t> frame(c.Bytes, 50);
    EXPECT_FALSE(converter.Convert(frame)) << c.Width << "x" << c.Height;
    frame.push_back(50);
    EXPECT_TRUE(converter.Convert(frame)) << c.Width << "x" << c.Height;
  }
}

TEST(CameraFrameConverterTest, RefusesSizesItCannotTake) {
  EXPECT_THROW(CameraFrameConverter(CameraPixelFormat::Nv12, 641, 480, 641), std::invalid_argument);
  EXPECT_THROW(CameraFrameConverter(CameraPixelFormat::Nv12, 640, 0, 640), std::invalid_argument);
  EXPECT_THROW(CameraFrameConverter(CameraPixelFormat::Yuyv, 640, 480, 640), std::invalid_argument);
}

}  // namespace
}  // namespace pelmorant
