/*
 * Renders a pet overlay from a manifest and GIF clips written to a temporary folder, then checks
 * the resulting OverlayImage or the error text. Each test writes clips with Clip or Clips and a
 * manifest with Manifest, and then calls Render, which reads both from disk. The clips' frame
 * counts and delays have to agree with the durations in the manifest, so changing one side means
 * changing the other.
 */
#include <gtest/gtest.h>

#include "engine/overlays/OverlayRenderer.h"
#include "support/Files.h"
#include "support/GifWriter.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::GifTestFrame;
using testing::kGifTestColours;

// A pet of 200x200 manifest pixels: its idle, a "wave" action and a "doze" loop, each a GIF
// of 2x2 frames.
class OverlayPetRendererTest : public ::testing::Test {
 protected:
  // Frames cycle through palette entries 1, 2 and 3, so neighbouring frames differ. The clip's
  // length is frames times centiseconds times 10 ms: 6 frames of 10 make 600 ms.
  void Clip(const std::string& name, int frames, int centiseconds) const {
    std::vector<GifTestFrame> list;
    for (int i = 0; i < frames; ++i) {
      list.push_back(GifTestFrame{0, 0, 2, 2, std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(1 + i % 3)),
                                  centiseconds});
    }
    testing::WriteGif(folder_ / name, 2, 2, kGifTestColours, list);
  }

  // The text in more is pasted after the loops array, so it must be empty or begin with a comma.
  // std::to_string writes six decimals and the substr keeps one: 1020.5 becomes "1020.500000" and
  // then "1020.5", while 1000 becomes "1000.0".
  void Manifest(double idleMs, const std::string& more = R"(, "feet": {"x": 100, "y": 180}, "reactions": {"smile": "wave"})") const {
    testing::WriteText(folder_ / "pet.json",
                       R"({"name": "Cat", "width": 200, "height": 200,
                           "idle": {"name": "sit", "file": "idle.gif", "durationMs": )" +
                           std::to_string(idleMs).substr(0, std::to_string(idleMs).find('.') + 2) + R"(},
                           "idleExitsMs": [0, 500],
                           "actions": [{"name": "wave", "file": "wave.gif", "durationMs": 600, "to": "sleepy"}],
                           "loops": [{"name": "doze", "file": "doze.gif", "durationMs": 400, "exitsMs": [0],
                                      "pose": "sleepy"}])" +
                           more + "}");
  }

  // These lengths are 1000, 600 and 400 ms. The last two match the durations fixed in the
  // manifest, and the first matches Manifest(1000).
  void Clips() const {
    Clip("idle.gif", 10, 10);
    Clip("wave.gif", 6, 10);
    Clip("doze.gif", 4, 10);
  }

  // The id "3" is what the expected errors quote as "Overlay 3".
  Result<OverlayImage> Render(std::int32_t side) const {
    return OverlayRenderer::Render(
        Overlay::CreateImage("3", (folder_ / "pet.json").string(), 0, 0, side, side, 1.0));
  }

  testing::TempFolder folder_;
};

TEST_F(OverlayPetRendererTest, APetCarriesEveryClipWithItsExitsPosesReactionsAndFeet) {
  Clips();
  Manifest(1000);
  const auto rendered = Render(400);
  ASSERT_TRUE(rendered.Ok()) << *rendered.Error();
  const OverlayImage& pet = rendered.Value();
  EXPECT_EQ(pet.Frames->size(), 10u);
  EXPECT_EQ(pet.IdleName, "sit");
  EXPECT_EQ(*pet.IdleExitsMs, (std::vector<double>{0, 500}));
  ASSERT_EQ(pet.Actions->size(), 1u);
  const PetActionImage& wave = pet.Actions->front();
  // The manifest gives the action no starting pose, so "rest" here is the default.
  EXPECT_EQ((std::array{wave.Name, wave.From, wave.To}), (std::array<std::string, 3>{"wave", "rest", "sleepy"}));
  EXPECT_EQ(wave.Clip.Frames->size(), 6u);
  ASSERT_EQ(pet.Loops->size(), 1u);
  const PetLoopImage& doze = pet.Loops->front();
  EXPECT_EQ((std::array{doze.Name, doze.Pose}), (std::array<std::string, 2>{"doze", "sleepy"}));
  EXPECT_EQ(*doze.ExitsMs, std::vector<double>{0});
  EXPECT_EQ(doze.Clip.Frames->size(), 4u);
  EXPECT_EQ(doze.Clip.Frames->front().Width, 400);
  EXPECT_EQ(*pet.Reactions, (std::map<FaceCue, std::string>{{FaceCue::Smile, "wave"}}));
  // Feet are given in manifest pixels and scale with the overlay: 400 / 200 doubles (100, 180) to
  // (200, 360).
  EXPECT_EQ(pet.Feet, (PointF{200, 360}));
  EXPECT_TRUE(pet.IsPet());
}

TEST_F(OverlayPetRendererTest, WithoutReactionsOrFeetThoseStayEmpty) {
  Clips();
  Manifest(1000, "");
  const auto rendered = Render(100);
  ASSERT_TRUE(rendered.Ok()) << *rendered.Error();
  EXPECT_TRUE(rendered.Value().Reactions->empty());
  EXPECT_FALSE(rendered.Value().Feet);
}

TEST_F(OverlayPetRendererTest, AClipMustPlayForItsManifestDurationWithin20Ms) {
  Clips();
  struct Case {
    double idleMs;
    std::string error;
  };
  // The clip plays for 1000 ms, so 1015 is 15 ms off and passes, while 1020.5 is 20.5 ms off and
  // just misses. The messages drop a trailing ".0" but keep a real fraction.
  const Case cases[] = {
      {1000, "rendered"},
      {1015, "rendered"},
      {1100, "Overlay 3: the pet's sit clip plays for 1000 ms, but pet.json says 1100 ms."},
      {1020.5, "Overlay 3: the pet's sit clip plays for 1000 ms, but pet.json says 1020.5 ms."},
  };
  for (const Case& c : cases) {
    Manifest(c.idleMs);
    const auto rendered = Render(100);
    EXPECT_EQ(rendered.Ok() ? "rendered" : *rendered.Error(), c.error) << c.idleMs;
  }
  // Delays of 0 add up to 0 ms, whatever they are later shown for.
  Clip("idle.gif", 10, 0);
  // Rewriting idle.gif replaces the clip from Clips; the manifest must be written again too, since
  // the loop left it at 1020.5 ms.
  Manifest(1000);
  EXPECT_EQ(*Render(100).Error(), "Overlay 3: the pet's sit clip plays for 0 ms, but pet.json says 1000 ms.");
}

TEST_F(OverlayPetRendererTest, AMissingClipIsNamedBeforeAnythingIsDecoded) {
  // The other two clips are valid and wave.gif is left out, so the error can have one cause.
  Clip("idle.gif", 10, 10);
  Clip("doze.gif", 4, 10);
  Manifest(1000);
  EXPECT_EQ(*Render(100).Error(),
            "Overlay 3: the pet's wave clip is missing: " + (folder_ / "wave.gif").string());
}

TEST_F(OverlayPetRendererTest, TheWholePetMustFitIn320MiB) {
  Clip("idle.gif", 200, 1);
  Clip("wave.gif", 60, 1);
  Clip("doze.gif", 40, 1);
  // The durations still match, 200 frames of 10 ms being 2000 ms, so the size limit is what
  // refuses the pet. The limit counts the three clips together: 200 + 60 + 40 is 300 frames. 320
  // MiB is 335544320 bytes; divided by 300 x 10 that leaves 111848 pixels, whose square root
  // rounds down to 334.
  Manifest(2000, "");
  // 500 x 500 x 300 frames x 10 bytes is 750 million bytes; 300 x 300 is 270 million.
  EXPECT_EQ(*Render(500).Error(),
            "Overlay 3: This animation is too big: 500x500 with 300 frames needs 715 MB (the limit is 320 MB); the "
            "largest that fits is 334x334.");
  const auto fits = Render(300);
  ASSERT_TRUE(fits.Ok()) << *fits.Error();
  EXPECT_EQ(fits.Value().Frames->size(), 200u);
}

TEST_F(OverlayPetRendererTest, AManifestErrorNamesTheOverlay) {
  testing::WriteText(folder_ / "pet.json", "{");
  const auto rendered = Render(100);
  ASSERT_FALSE(rendered.Ok());
  // Searching backwards from position 0 can match at the very start alone, so this is a prefix
  // test. The parser's own wording is left open.
  EXPECT_EQ(rendered.Error()->rfind("Overlay 3: ", 0), 0u) << *rendered.Error();
}

}  // namespace
}  // namespace pelmorant
