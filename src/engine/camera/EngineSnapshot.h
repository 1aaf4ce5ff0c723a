#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/camera/LiveSourceStatus.h"
#include "engine/clips/BaseSourceSwitch.h"
#include "engine/live/ILiveSource.h"
#include "model/clips/ClipInfo.h"

namespace pelmorant {

// What the engine's getters read: published by the tick and by the operations that change it,
// so that a reader never waits out a tick.
struct EngineSnapshot {
  SwitchState State = SwitchState::Live;
  LiveSourceStatus LiveStatus = LiveSourceStatus::Starting;
  std::optional<ClipInfo> SelectedClip;
  std::shared_ptr<ILiveSource> LiveSource;
  // What the Live Source reported when it failed; none while it has not.
  std::optional<std::string> LiveFailure;
  // A Clip recording runs.
  bool Recording = false;

  friend bool operator==(const EngineSnapshot&, const EngineSnapshot&) = default;
};

}  // namespace pelmorant
