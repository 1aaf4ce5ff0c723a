/*
 * Checks the chosen mode, loads its picture if it is Image, hands both to the effect and, if
 * asked, waits for the model. Each refusal returns before SetMode, so the effect then keeps its
 * former mode.
 */
#include "engine/background/BackgroundChoice.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/background/BackgroundEffect.h"
#include "engine/background/BackgroundImage.h"
#include "model/core/EnumMembers.h"

namespace pelmorant::BackgroundChoice {

Task<Result<>> ApplyAsync(std::shared_ptr<BackgroundEffect> effect, BackgroundMode mode,
                          std::optional<std::filesystem::path> picturePath, bool waitForModel, IExecutor& pool) {
  co_await ResumeOn(pool);
  if (!IsEnumMember(mode)) {
    co_return Result<>::Fail("Unknown background effect " + std::to_string(static_cast<std::int32_t>(mode)) + ".");
  }
  std::vector<std::uint8_t> picture;
  if (mode == BackgroundMode::Image) {
    if (!picturePath) co_return Result<>::Fail("Choose a background picture first.");
    Result<std::vector<std::uint8_t>> loaded = BackgroundImage::Load(*picturePath);
    if (!loaded.Ok()) co_return Result<>::Fail(*loaded.Error());
    picture = std::move(loaded).Value();
  }
  effect->SetMode(mode, std::move(picture));
  if (waitForModel) {
    // Asked for only after SetMode, which is what starts a loading; with none there is nothing to
    // wait for.
    Task<> loading = effect->Loaded(pool);
    co_await std::move(loading);
  }
  co_return Result<>::Success();
}

}  // namespace pelmorant::BackgroundChoice
