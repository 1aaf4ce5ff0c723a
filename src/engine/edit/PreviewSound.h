#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/time/TimeSpan.h"

namespace pelmorant {

class AudioOutput;
class CompositionRenderer;

// The preview's sound and clock while it plays: it keeps the output's queue (about 100 ms) of the
// composition's sound filled (silence while muted) and tells the playing position from the
// frames the output has played; while muted, without a sound server, or before the output's
// timing is known, from the monotonic clock. Used by the preview's thread only.
class PreviewSound {
 public:
  using LogFunction = std::function<void(const std::string&)>;

  explicit PreviewSound(LogFunction log);
  ~PreviewSound();
  PreviewSound(const PreviewSound&) = delete;
  PreviewSound& operator=(const PreviewSound&) = delete;

  // Starts playing at `position`: drops what was queued.
  void Start(TimeSpan position);
  // Stops: drops what was queued.
  void Stop();
  // Queues the sound due next from `renderer`; muted, silence of the same length.
  void Fill(CompositionRenderer& renderer, bool muted);
  // The playing position, never before the last one told: the output's played frames while sound
  // plays (not muted), else the last position moved on by the monotonic clock.
  TimeSpan Position(bool muted);

 private:
  // Opens the output the first time; a failure is logged once and leaves the preview silent.
  void OpenOnce();
  void Drop();

  LogFunction log_;
  std::unique_ptr<AudioOutput> output_;
  bool opened_ = false;
  TimeSpan start_{};
  std::int64_t lastTicks_ = 0;
  std::int64_t nextSample_ = 0;
  TimeSpan last_{};
  std::vector<float> block_;
};

}  // namespace pelmorant
