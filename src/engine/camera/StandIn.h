#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/LiveSourceStatus.h"
#include "engine/clips/BaseSourceSwitch.h"
#include "engine/clips/ClipPlayer.h"
#include "model/clips/ClipInfo.h"
#include "model/core/Result.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The Stand-In on the picture: the Live/Stand-In switch, the player of the selected Clip and its
// frame count, and the Clip that could not deliver its frames. No lock of its own: its owner
// calls it under the tick lock.
class StandIn {
 public:
  // One tick of the switch: its answer, and the state when it differs from the last one reported.
  struct Step {
    SwitchFrame Frame;
    std::optional<SwitchState> Changed;
  };
  // The Clip's frame for a tick; a stall message to report when it just stalled.
  struct ClipFrame {
    Nv12View Frame;
    bool Stalled = false;
    std::optional<std::string> StallMessage;
  };

  explicit StandIn(std::int32_t fadeTicks) : switch_(fadeTicks) {}

  SwitchState State() const { return switch_.State(); }

  // Switch requests: none when the fade starts or the switch is already there, else why not.
  Result<> RequestStandIn(LiveSourceStatus status, const std::optional<std::string>& liveFailure);
  Result<> RequestLive(LiveSourceStatus status, const std::optional<std::string>& liveFailure);
  // Towards Live while on or going to the Stand-In, else towards the Stand-In.
  Result<> Toggle(LiveSourceStatus status, const std::optional<std::string>& liveFailure);
  // The Live Source went away: a fade back to it turns towards the Stand-In again.
  void LiveLost();

  Step Advance();
  // The Clip's next frame (a Clip must be selected, else std::logic_error); a Clip that stalls
  // while the live frame is fresh sends the switch back to Live.
  ClipFrame NextFrame(bool liveFresh);

  const std::optional<ClipInfo>& Selected() const { return selected_; }
  bool HasPlayer() const { return player_ != nullptr; }
  // The selected Clip's first frame, copied.
  std::optional<std::vector<std::uint8_t>> FirstFrame() const;
  // Makes the player and its Clip the selected ones; the previous player, for its owner to dispose.
  std::unique_ptr<ClipPlayer> Select(std::unique_ptr<ClipPlayer> player, ClipInfo clip);
  // Takes away the selection; its player, for its owner to dispose.
  std::unique_ptr<ClipPlayer> Deselect();
  // The selected Clip's entry after a rename.
  void Renamed(const ClipInfo& entry);

 private:
  BaseSourceSwitch switch_;
  SwitchState reported_ = SwitchState::Live;
  std::unique_ptr<ClipPlayer> player_;
  std::optional<ClipInfo> selected_;
  std::int64_t clipFrame_ = 0;  // Clip frames taken since the Clip last started over
  bool stallReported_ = false;
};

}  // namespace pelmorant
