#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/camera/EngineServices.h"
#include "model/time/Clocks.h"
#include "model/time/Ticks.h"

namespace pelmorant::testing {

// The real clocks moved on by an offset the test sets: time passes as usual and jumps when told.
class ShiftedClocks {
 public:
  void Advance(std::int64_t ticks) { offset_->fetch_add(ticks); }

  EngineServices Services() const {
    EngineServices services;
    services.MonotonicNow = [offset = offset_] { return MonotonicTicks() + offset->load(); };
    services.UtcNow = [offset = offset_] { return UtcNowTicks() + offset->load(); };
    return services;
  }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> offset_ = std::make_shared<std::atomic<std::int64_t>>(0);
};

// Clocks that stand still until the test moves them, for an engine whose ticks the test runs
// by hand (RunTick): no tick thread, no waiting.
class ManualClocks {
 public:
  void Advance(std::int64_t ticks) { now_->fetch_add(ticks); }
  std::int64_t UtcNow() const { return kUtcOrigin + now_->load(); }

  EngineServices Services() const {
    EngineServices services;
    services.MonotonicNow = [now = now_] { return now->load(); };
    services.UtcNow = [now = now_] { return kUtcOrigin + now->load(); };
    services.ManualTick = true;
    return services;
  }

 private:
  // Some day in 2026, in UTC ticks since the year 1.
  static constexpr std::int64_t kUtcOrigin = 639'000'000'000'000'000;
  std::shared_ptr<std::atomic<std::int64_t>> now_ = std::make_shared<std::atomic<std::int64_t>>(kTicksPerHour);
};

}  // namespace pelmorant::testing
