/*
 * Checks how MarkupPictures decides which screen pictures go out. An offer is taken only when
 * enough time has passed since the last taken one and the pixels differ from those kept in
 * LastPixels, unless a resend was asked for. A taken picture carries an aspect message when the
 * guests need its size. Offer leaves the caller's buffer alone, while OfferKept swaps it with the
 * kept one.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/markup/MarkupPictures.h"

namespace pelmorant {
namespace {

// Four bytes to a pixel. The cast comes first so that the product is computed in size_t and not in
// 32 bits.
std::vector<std::byte> PicturesTestFrame(std::int32_t width, std::int32_t height, std::byte fill) {
  return std::vector<std::byte>(static_cast<std::size_t>(width) * height * 4, fill);
}

// Ten million ticks make one second.
constexpr TimeSpan PicturesTestSeconds(double seconds) { return TimeSpan(static_cast<std::int64_t>(seconds * 1e7)); }

TEST(MarkupPicturesTest, OffersCloserThanAFifthOfASecondAreRefused) {
  MarkupPictures pictures(1);
  EXPECT_TRUE(pictures.Offer(PicturesTestFrame(4, 2, std::byte{1}), 4, 2, PicturesTestSeconds(1)).Taken);
  EXPECT_FALSE(pictures.Offer(PicturesTestFrame(4, 2, std::byte{2}), 4, 2, PicturesTestSeconds(1.15)).Taken);
  // Exactly 0.2 s after the first picture is enough. The refused offer at 1.15 does not count, or
  // this one would come only 0.05 s after it.
  EXPECT_TRUE(pictures.Offer(PicturesTestFrame(4, 2, std::byte{2}), 4, 2, PicturesTestSeconds(1.2)).Taken);
}

TEST(MarkupPicturesTest, AStaticScreenIsSentOnceWithItsAspect) {
  MarkupPictures pictures(1.5f);
  const auto frame = PicturesTestFrame(8, 6, std::byte{7});
  const auto first = pictures.Offer(frame, 8, 6, PicturesTestSeconds(0));
  EXPECT_TRUE(first.Taken);
  // The scale is written here because it is 1.5; the tests with scale 1 expect an aspect without
  // it.
  EXPECT_EQ(first.Aspect, std::optional<std::string>(R"({"t":"aspect","w":8,"h":6,"scale":1.5})"));
  // The offers are a second apart, so only the unchanged pixels can be the reason for refusing
  // them.
  for (int step = 1; step <= 5; ++step) {
    EXPECT_FALSE(pictures.Offer(frame, 8, 6, PicturesTestSeconds(step)).Taken) << step;
  }
}

TEST(MarkupPicturesTest, AResizedWindowIsPrecededByItsNewAspect) {
  MarkupPictures pictures(1);
  EXPECT_EQ(pictures.Offer(PicturesTestFrame(800, 600, std::byte{1}), 800, 600, PicturesTestSeconds(0)).Aspect,
            std::optional<std::string>(R"({"t":"aspect","w":800,"h":600})"));
  // New pixels at the same size need no aspect; only the change to 1000 wide below brings one.
  const auto changed = pictures.Offer(PicturesTestFrame(800, 600, std::byte{2}), 800, 600, PicturesTestSeconds(1));
  EXPECT_TRUE(changed.Taken);
  EXPECT_EQ(changed.Aspect, std::nullopt);
  const auto resized = pictures.Offer(PicturesTestFrame(1000, 600, std::byte{2}), 1000, 600, PicturesTestSeconds(2));
  EXPECT_TRUE(resized.Taken);
  EXPECT_EQ(resized.Aspect, std::optional<std::string>(R"({"t":"aspect","w":1000,"h":600})"));
  EXPECT_EQ(pictures.LastPixels.size(), 1000u * 600 * 4);
}

TEST(MarkupPicturesTest, ForceAndNotSentResendTheUnchangedPictureWithItsAspect) {
  const std::string aspect = R"({"t":"aspect","w":4,"h":2})";
  const auto frame = PicturesTestFrame(4, 2, std::byte{9});
  // Asking for a resend and reporting a failed send must have the same effect: the same pixels are
  // taken again, with their aspect.
  for (const bool force : {true, false}) {
    MarkupPictures pictures(1);
    ASSERT_TRUE(pictures.Offer(frame, 4, 2, PicturesTestSeconds(0)).Taken);
    if (force) {
      pictures.Force = true;
    } else {
      pictures.NotSent();
    }
    const auto again = pictures.Offer(frame, 4, 2, PicturesTestSeconds(1));
    EXPECT_TRUE(again.Taken) << force;
    EXPECT_EQ(again.Aspect, std::optional<std::string>(aspect)) << force;
    // Taking the picture uses up the request, so the offer at 2 s is refused as unchanged.
    EXPECT_FALSE(pictures.Force);
    EXPECT_FALSE(pictures.Offer(frame, 4, 2, PicturesTestSeconds(2)).Taken) << force;
  }
}

TEST(MarkupPicturesTest, AChangeAnywhereIsTakenAndKeptWhole) {
  const std::size_t bytes = 64 * 64 * 4;
  // Tries the first and the last of the 16,384 bytes and both sides of the 4,096 boundary, so a
  // comparison that works in blocks may not skip an edge.
  for (const std::size_t changed : {std::size_t{0}, std::size_t{4'095}, std::size_t{4'096}, bytes - 1}) {
    MarkupPictures pictures(1);
    auto frame = PicturesTestFrame(64, 64, std::byte{3});
    ASSERT_TRUE(pictures.Offer(frame, 64, 64, PicturesTestSeconds(0)).Taken);
    frame[changed] = std::byte{4};
    EXPECT_TRUE(pictures.Offer(frame, 64, 64, PicturesTestSeconds(1)).Taken) << changed;
    // The whole frame must be kept, not just the part that differed, or the next offer of the same
    // frame would be taken again.
    EXPECT_EQ(pictures.LastPixels, frame) << changed;
    EXPECT_FALSE(pictures.Offer(frame, 64, 64, PicturesTestSeconds(2)).Taken) << changed;
  }
}

TEST(MarkupPicturesTest, KeepingTheOfferedBufferTradesItForTheLastOneOnlyWhenTaken) {
  MarkupPictures pictures(1);
  auto frame = PicturesTestFrame(4, 2, std::byte{5});
  const std::byte* offered = frame.data();
  // The pointers are noted before each call because the buffers trade places: afterwards the
  // caller holds the pacer's earlier buffer, here an empty one.
  ASSERT_TRUE(pictures.OfferKept(frame, 4, 2, PicturesTestSeconds(0)).Taken);
  EXPECT_EQ(pictures.LastPixels.data(), offered) << "kept, not copied";
  EXPECT_TRUE(frame.empty()) << "the pacer's buffer before: none yet";
  // Unchanged: refused, and the offered buffer stays with its owner.
  auto same = PicturesTestFrame(4, 2, std::byte{5});
  const std::byte* sameData = same.data();
  // A refused offer must not swap, since the caller still owns this buffer and writes to it below.
  EXPECT_FALSE(pictures.OfferKept(same, 4, 2, PicturesTestSeconds(1)).Taken);
  EXPECT_EQ(same.data(), sameData);
  EXPECT_EQ(pictures.LastPixels.data(), offered);
  // Changed: the two buffers trade places.
  same[3] = std::byte{6};
  const auto changed = pictures.OfferKept(same, 4, 2, PicturesTestSeconds(2));
  EXPECT_TRUE(changed.Taken);
  EXPECT_EQ(changed.Aspect, std::nullopt);
  EXPECT_EQ(pictures.LastPixels.data(), sameData);
  EXPECT_EQ(same.data(), offered);
  EXPECT_EQ(pictures.LastPixels[3], std::byte{6});
}

TEST(MarkupPicturesTest, EmptyPicturesAreRefused) {
  MarkupPictures pictures(1);
  EXPECT_FALSE(pictures.Offer({}, 0, 2, PicturesTestSeconds(0)).Taken);
  EXPECT_FALSE(pictures.Offer({}, 2, -1, PicturesTestSeconds(0)).Taken);
  // A refused empty picture does not start the waiting time, so a real one could be taken at the
  // same moment.
  EXPECT_TRUE(pictures.Due(PicturesTestSeconds(0)));
}

TEST(MarkupPicturesTest, TargetSizeKeepsTheWidthAtMost1280) {
  // Wider pictures shrink to 1280 and smaller ones are not enlarged. Height halves go to the even
  // number: 5 gives 2.5 and then 2, 3 gives 1.5 and then 2, 7 gives 3.5 and then 4. Height 1 at
  // width 4000 would be 0.32 but never falls below 1. In the last row 2,000,000,000 * 1280 does
  // not fit in 32 bits, so the product needs a wider type.
  const struct {
    std::int32_t Width, Height;
    MarkupPictures::Size Expected;
  } cases[] = {
      {2560, 1440, {1280, 720}}, {1920, 1200, {1280, 800}}, {2560, 5, {1280, 2}}, {4000, 1, {1280, 1}},
      {1280, 1024, {1280, 1024}}, {800, 600, {800, 600}}, {2560, 3, {1280, 2}}, {2560, 7, {1280, 4}},
      {100'000, 2'000'000'000, {1280, 25'600'000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MarkupPictures::TargetSize(c.Width, c.Height), c.Expected) << c.Width << "x" << c.Height;
  }
}

}  // namespace
}  // namespace pelmorant
