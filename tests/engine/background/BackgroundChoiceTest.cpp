/*
 * Checks which background choices ApplyAsync refuses and which it passes on to the effect. A
 * refusal comes back as error text and leaves the mode alone, while a model that fails to load
 * surfaces as an exception when the caller waits for it. The effect gets its segmenter from a
 * script, so no model file is needed.
 */
#include "engine/background/BackgroundChoice.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/background/BackgroundTestKit.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using namespace testing;

class BackgroundChoiceTest : public ::testing::Test {
 protected:
  Result<> Apply(BackgroundMode mode, std::optional<std::filesystem::path> picture, bool wait) {
    return SyncWait(BackgroundChoice::ApplyAsync(effect_, mode, std::move(picture), wait, *pool_));
  }

  TempFolder folder_;
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(1, "choice test");
  std::shared_ptr<ScriptedSegmenter::Script> script_ = std::make_shared<ScriptedSegmenter::Script>();
  // Members are initialised in the order of declaration, so the pool and the script must stand
  // above the effect that takes them. The factory holds its own share of the script.
  std::shared_ptr<BackgroundEffect> effect_ = BackgroundEffect::Create(
      [script = script_] { return std::make_unique<ScriptedSegmenter>(script); }, [](const std::string&) {}, pool_);
};

TEST_F(BackgroundChoiceTest, RefusalsLeaveTheEffectAsItWas) {
  struct Case {
    BackgroundMode Mode;
    std::optional<std::filesystem::path> Picture;
    std::string Error;
  };
  // The last error names only the file, not its folder.
  const std::vector<Case> cases = {
      {static_cast<BackgroundMode>(7), std::nullopt, "Unknown background effect 7."},
      {BackgroundMode::Image, std::nullopt, "Choose a background picture first."},
      {BackgroundMode::Image, folder_ / "gone.png", "Background image not found: gone.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Apply(c.Mode, c.Picture, true).Error(), c.Error);
    EXPECT_EQ(effect_->Mode(), BackgroundMode::Off);
  }
}

TEST_F(BackgroundChoiceTest, AModeIsSetAndTheModelAwaitedWhenAsked) {
  WritePng(folder_ / "wall.png", 32, 18, std::vector<std::uint8_t>(32 * 18 * 4, 90));
  EXPECT_TRUE(Apply(BackgroundMode::Image, folder_ / "wall.png", true).Ok());
  EXPECT_EQ(effect_->Mode(), BackgroundMode::Image);
  // The blur mode ignores a picture.
  EXPECT_TRUE(Apply(BackgroundMode::Blur, folder_ / "gone.png", false).Ok());
  EXPECT_EQ(effect_->Mode(), BackgroundMode::Blur);

  auto failing = BackgroundEffect::Create([]() -> std::unique_ptr<ISegmenter> { throw std::runtime_error("no model"); },
                                          [](const std::string&) {}, pool_);
  // Apply works on effect_, so the failing effect has to take its place.
  effect_ = failing;
  EXPECT_THROW(Apply(BackgroundMode::Blur, std::nullopt, true), std::runtime_error);
  // The failed load does not undo the choice: the mode was set before the wait threw.
  EXPECT_EQ(failing->Mode(), BackgroundMode::Blur);
}

}  // namespace
}  // namespace pelmorant
