#include "engine/camera/StandIn.h"

#include <stdexcept>

#include "engine/camera/SwitchAnswer.h"

namespace pelmorant {

Result<> StandIn::RequestStandIn(LiveSourceStatus status, const std::optional<std::string>& liveFailure) {
  if (!player_) return Result<>::Fail("No Clip is selected (use select <name>).");
  if (const auto failure = player_->Failure()) return Result<>::Fail("The selected Clip cannot play: " + *failure);
  return DescribeSwitchAnswer(switch_.RequestStandIn(true), status, liveFailure);
}

Result<> StandIn::RequestLive(LiveSourceStatus status, const std::optional<std::string>& liveFailure) {
  return DescribeSwitchAnswer(switch_.RequestLive(status == LiveSourceStatus::Ok), status, liveFailure);
}

Result<> StandIn::Toggle(LiveSourceStatus status, const std::optional<std::string>& liveFailure) {
  const SwitchState state = switch_.State();
  return state == SwitchState::SwitchingToStandIn || state == SwitchState::StandIn ? RequestLive(status, liveFailure)
                                                                                   : RequestStandIn(status, liveFailure);
}

void StandIn::LiveLost() {
  if (switch_.State() == SwitchState::SwitchingToLive) switch_.RequestStandIn(true);
}

StandIn::Step StandIn::Advance() {
  Step step{switch_.Tick(), std::nullopt};
  if (step.Frame.State != reported_) {
    reported_ = step.Frame.State;
    step.Changed = reported_;
  }
  if (step.Frame.RestartClip) {
    if (player_) player_->Restart();
    clipFrame_ = 0;
  }
  return step;
}

StandIn::ClipFrame StandIn::NextFrame(bool liveFresh) {
  if (!player_) throw std::logic_error("A Clip is on screen but none is loaded.");
  ClipFramePlan plan;
  ClipFrame result{Nv12View::FromFrame(player_->Frame(clipFrame_++, plan)), false, std::nullopt};
  // More misses in a row than the limit (15 ticks, half a second) make the Clip stalled.
  result.Stalled = player_->Stalls() > ClipPlayer::kStallLimit;
  if (!result.Stalled) {
    stallReported_ = false;
    return result;
  }
  if (liveFresh) switch_.RequestLive(true);
  if (stallReported_) return result;
  stallReported_ = true;
  const std::optional<std::string> failure = player_->Failure();
  result.StallMessage = "The Clip could not supply its frames for 500 ms" + (failure ? " (" + *failure + ")" : "") +
                        "; " +
                        (liveFresh ? "switching to Live."
                                   : "the Live Source is unavailable too, so the camera shows the Placeholder.");
  return result;
}

std::optional<std::vector<std::uint8_t>> StandIn::FirstFrame() const {
  if (!player_) return std::nullopt;
  const auto frame = player_->FirstFrame();
  return std::vector<std::uint8_t>(frame.begin(), frame.end());
}

std::unique_ptr<ClipPlayer> StandIn::Select(std::unique_ptr<ClipPlayer> player, ClipInfo clip) {
  std::swap(player, player_);
  selected_ = std::move(clip);
  stallReported_ = false;
  return player;
}

std::unique_ptr<ClipPlayer> StandIn::Deselect() {
  selected_.reset();
  return std::move(player_);
}

void StandIn::Renamed(const ClipInfo& entry) {
  if (selected_ && selected_->Id == entry.Id) selected_ = entry;
}

}  // namespace pelmorant
