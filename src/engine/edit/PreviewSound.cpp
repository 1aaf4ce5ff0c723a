/*
 * Feeds rendered sound to the output block by block and derives the playing position from what has
 * been played. Start must come before Fill and Position, because it sets the sample, the time and
 * the clock reading they count from. When the sound server fails, the output is dropped and the
 * position goes on by the monotonic clock.
 */
#include "engine/edit/PreviewSound.h"

#include <algorithm>

#include "engine/edit/CompositionRenderer.h"
#include "model/time/Ticks.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/SoundServer.h"
#include "platform/core/SystemClocks.h"

namespace pelmorant {
namespace {

std::int64_t PreviewSampleAt(TimeSpan time) { return time.count() * AudioOutput::kRate / kTicksPerSecond; }

}  // namespace

PreviewSound::PreviewSound(LogFunction log)
    : log_(std::move(log)), block_(std::size_t(AudioOutput::kBlockFrames) * AudioOutput::kChannels) {}

PreviewSound::~PreviewSound() = default;

void PreviewSound::OpenOnce() {
  if (opened_) return;
  // Set before the attempt, so a failed opening is neither retried nor logged again at the next
  // Start.
  opened_ = true;
  try {
    output_ = std::make_unique<AudioOutput>("Pelmorant edit preview");
  } catch (const SoundServerError& error) {
    if (log_) log_("Edit: the preview plays without sound: no sound output (" + error.Description() + ").");
  }
}

void PreviewSound::Drop() {
  if (!output_) return;
  try {
    output_->Flush();
  } catch (const SoundServerError& error) {
    if (log_) log_("Edit: the preview's sound output failed: " + error.Description());
    output_.reset();
  }
}

void PreviewSound::Start(TimeSpan position) {
  OpenOnce();
  Drop();
  start_ = position;
  last_ = position;
  lastTicks_ = MonotonicClockNow().count();
  nextSample_ = PreviewSampleAt(position);
}

void PreviewSound::Stop() { Drop(); }

void PreviewSound::Fill(CompositionRenderer& renderer, bool muted) {
  if (!output_) return;
  try {
    // The output asks for as much as keeps its queue at its length.
    std::int64_t writable = output_->WritableFrames();
    // Writes whole blocks only: with room for two and a half, two are written and the rest waits
    // for a later call.
    while (writable >= AudioOutput::kBlockFrames) {
      if (muted) {
        std::fill(block_.begin(), block_.end(), 0.0f);
      } else {
        renderer.RenderSound(nextSample_, block_);
      }
      output_->Write(block_);
      // Advances for silence too, so sound after unmuting continues at the right place in the
      // composition.
      nextSample_ += AudioOutput::kBlockFrames;
      writable -= AudioOutput::kBlockFrames;
    }
  } catch (const SoundServerError& error) {
    if (log_) log_("Edit: the preview's sound output failed: " + error.Description());
    output_.reset();
  }
}

TimeSpan PreviewSound::Position(bool muted) {
  const std::int64_t now = MonotonicClockNow().count();
  // Without sound playing the position runs on with the monotonic clock from the last one told.
  TimeSpan position = last_ + TimeSpan(now - lastTicks_);
  if (output_ && !muted) {
    if (const auto played = output_->PlayedFrames(); played && *played > 0) {
      position = start_ + TimeSpan(*played * kTicksPerSecond / AudioOutput::kRate);
    }
  }
  lastTicks_ = now;
  // Switching between the two clocks must not step back: after 2.00 s was told, a played position
  // of 1.98 s still gives 2.00 s.
  last_ = std::max(last_, position);
  return last_;
}

}  // namespace pelmorant
