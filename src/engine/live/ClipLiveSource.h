#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/clips/ClipDecoder.h"
#include "engine/clips/ClipFrames.h"
#include "engine/live/ILiveSource.h"
#include "engine/live/LiveDelivery.h"
#include "platform/core/Threads.h"

namespace pelmorant {

// The test clip: a Live Source that plays a video file in an endless loop at 30 frames a second
// on its thread "Pelmorant test clip Live Source", one decoded frame per delivered frame, and
// emulates four camera settings (focus, exposure, brightness, zoom) on every frame.
class ClipLiveSource final : public ILiveSource {
 public:
  // One emulated setting. Compared by value; a NaN equals a NaN.
  struct Definition {
    std::string Name;
    double Min = 0;
    double Max = 0;
    double Step = 0;
    double Default = 0;
    bool AutoSupported = false;

    std::string ToString() const;
    friend bool operator==(const Definition& a, const Definition& b);
  };

  // Focus, Exposure, Brightness and Zoom, in that order.
  static const std::array<Definition, 4>& Definitions();

  // Opens nothing yet.
  explicit ClipLiveSource(std::filesystem::path path, ClipOpener opener = ClipDecoder::Opener());
  ~ClipLiveSource() override;
  ClipLiveSource(const ClipLiveSource&) = delete;
  ClipLiveSource& operator=(const ClipLiveSource&) = delete;

  static constexpr const char* kName = "Test clip";

  std::string Name() const override { return kName; }
  std::vector<CameraSetting> Settings() override;
  Result<> SetSetting(const std::string& name, double value, bool automatic) override;
  // A new, not started test clip of the same file, with default settings.
  std::shared_ptr<ILiveSource> CreateReplacement() override;
  // Returns once the file is open ("The test clip cannot play: " + the decoder's text when it
  // is not); the thread goes on delivering. Later failures reach onFailure once as "Test clip
  // failed: " + message, and the thread ends.
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) override;
  // Stops the thread, waiting for it at most 2 s; once it returns no handler call runs or begins.
  void DisposeAsync() override;

  // Applies the current settings to `frame` with `spare` (both 3,110,400 bytes) and a scratch of
  // 1920 sums; returns whichever of the two now holds the result. Either may be overwritten.
  std::span<std::uint8_t> Apply(std::span<std::uint8_t> frame, std::span<std::uint8_t> spare,
                                std::span<std::int32_t> rowSums);

 private:
  // The current values and Auto flags, shared with the thread.
  struct SettingValues {
    std::mutex lock;
    std::array<double, 4> values{};
    std::array<bool, 4> automatic{};
  };

  static std::span<std::uint8_t> Apply(SettingValues& settings, std::span<std::uint8_t> frame,
                                       std::span<std::uint8_t> spare, std::span<std::int32_t> rowSums);

  const std::filesystem::path path_;
  const ClipOpener opener_;
  const std::shared_ptr<SettingValues> settings_;
  std::shared_ptr<LiveDelivery> delivery_;
  BoundedThread thread_;
};

}  // namespace pelmorant
