#include "model/frames/Nv12View.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;

TEST(Nv12ViewTest, AcceptsPlanesThatJustHoldThePicture) {
  // 6x4 at strides 8 and 10: the last row of each plane needs only its width.
  const std::vector<std::uint8_t> luma(8 * 3 + 6), chroma(10 * 1 + 6);
  const Nv12View image(luma, 8, chroma, 10, 6, 4);
  EXPECT_EQ(image.Width(), 6);
  EXPECT_EQ(image.Height(), 4);
  EXPECT_EQ(image.LumaRow(3), luma.data() + 24);
  EXPECT_EQ(image.ChromaRow(1), chroma.data() + 10);
}

TEST(Nv12ViewTest, FromFrameViewsAPackedFrame) {
  const std::vector<std::uint8_t> frame(kNv12FrameBytes);
  const auto image = Nv12View::FromFrame(frame);
  EXPECT_EQ(image.Luma().data(), frame.data());
  EXPECT_EQ(image.Chroma().data(), frame.data() + kNv12LumaBytes);
  EXPECT_EQ(image.LumaStride(), 1920);
  EXPECT_EQ(image.ChromaStride(), 1920);
  EXPECT_EQ(image.Width(), 1920);
  EXPECT_EQ(image.Height(), 1080);
  ExpectArgumentError([&] { Nv12View::FromFrame(std::span(frame).first(kNv12FrameBytes - 1)); },
                      "A 1920x1080 chroma plane needs stride >= 1920 and enough bytes.", "chroma");
}

TEST(Nv12ViewTest, RefusesBadViewsInOrder) {
  const std::vector<std::uint8_t> big(1000);
  const std::span<const std::uint8_t> all(big);
  struct Case {
    std::string name;
    std::function<void()> make;
    std::string message;
    std::string parameter;
  };
  const std::string outOfRange = ArgumentOutOfRangeError::kDefaultMessage;
  const std::vector<Case> cases = {
      {"narrow", [&] { Nv12View(all, 8, all, 8, 0, 4); }, outOfRange, "width"},
      {"short", [&] { Nv12View(all, 8, all, 8, 4, 1); }, outOfRange, "height"},
      {"odd width", [&] { Nv12View(all, 8, all, 8, 5, 4); }, "NV12 needs an even size, got 5x4.", ""},
      {"odd height", [&] { Nv12View(all, 8, all, 8, 4, 3); }, "NV12 needs an even size, got 4x3.", ""},
      {"luma stride", [&] { Nv12View(all, 5, all, 8, 6, 4); },
       "A 6x4 luma plane needs stride >= 6 and enough bytes.", "luma"},
      {"luma bytes", [&] { Nv12View(all.first(8 * 3 + 5), 8, all, 8, 6, 4); },
       "A 6x4 luma plane needs stride >= 6 and enough bytes.", "luma"},
      {"chroma stride", [&] { Nv12View(all, 8, all, 4, 6, 4); },
       "A 6x4 chroma plane needs stride >= 6 and enough bytes.", "chroma"},
      {"chroma bytes", [&] { Nv12View(all, 8, all.first(8 + 5), 8, 6, 4); },
       "A 6x4 chroma plane needs stride >= 6 and enough bytes.", "chroma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectArgumentError(c.make, c.message, c.parameter);
  }
}

}  // namespace
}  // namespace pelmorant
