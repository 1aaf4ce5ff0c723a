#include "platform/audio/AudioOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

#include "platform/audio/SoundServer.h"
#include "platform/audio/SoundStreamConnection.h"

namespace pelmorant {
namespace {

constexpr pa_usec_t kOutputBlockMicroseconds = 10'000;
constexpr pa_usec_t kOutputQueueMicroseconds = 100'000;

}  // namespace

AudioOutput::AudioOutput(const std::string& name) : server_(std::make_unique<SoundServer>()) {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32LE;
  spec.rate = kRate;
  spec.channels = kChannels;
  pa_context* context = server_->Context();
  stream_ = pa_stream_new(context, name.c_str(), &spec, nullptr);
  if (!stream_) throw SoundServerError("pa_stream_new", pa_context_errno(context));
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kOutputQueueMicroseconds, &spec));
  // Playing starts as soon as one block is there, and the server asks for blocks of 10 ms.
  attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kOutputBlockMicroseconds, &spec));
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
  ConnectSoundStream(*server_, stream_, "pa_stream_connect_playback", [&] {
    return pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr);
  });
}

AudioOutput::~AudioOutput() {
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
}

std::int64_t AudioOutput::WritableFrames() {
  server_->Iterate();
  if (SoundStreamEnded(stream_)) throw SoundServerError("pa_stream_writable_size", PA_ERR_KILLED);
  const std::size_t bytes = pa_stream_writable_size(stream_);
  if (bytes == static_cast<std::size_t>(-1)) throw SoundServerError("pa_stream_writable_size", PA_ERR_BADSTATE);
  return static_cast<std::int64_t>(bytes / (sizeof(float) * kChannels));
}

void AudioOutput::Write(std::span<const float> samples) {
  if (pa_stream_write(stream_, samples.data(), samples.size_bytes(), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
    throw SoundServerError("pa_stream_write", pa_context_errno(server_->Context()));
  }
  written_ += static_cast<std::int64_t>(samples.size() / kChannels);
}

void AudioOutput::Flush() {
  if (pa_operation* flush = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(flush);
  server_->Iterate();
  written_ = 0;
}

std::optional<std::int64_t> AudioOutput::PlayedFrames() const {
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &latency, &negative) < 0) return std::nullopt;
  // Written less what still waits before the listener; after an underrun the output is ahead.
  const std::int64_t queued = negative ? 0 : static_cast<std::int64_t>(latency) * kRate / 1'000'000;
  return std::clamp<std::int64_t>(written_ - queued, 0, written_);
}

}  // namespace pelmorant
