#include "platform/audio/SoundRecordStream.h"

#include <pulse/pulseaudio.h>

#include <new>

#include "platform/audio/SoundServer.h"
#include "platform/audio/SoundStreamConnection.h"
#include "platform/core/SystemClocks.h"

namespace pelmorant {

namespace {

constexpr pa_usec_t kFragmentMicroseconds = 10'000;
constexpr pa_usec_t kMaximumMicroseconds = 200'000;

}  // namespace

SoundRecordStream::SoundRecordStream(SoundServer& server, const std::string& source, const SoundStreamFormat& format)
    : server_(server) {
  pa_sample_spec spec{};
  spec.format = pa_parse_sample_format(format.SampleFormat.c_str());
  spec.rate = format.Rate;
  spec.channels = static_cast<std::uint8_t>(format.Channels);
  if (!pa_sample_spec_valid(&spec)) throw SoundServerError("pa_sample_spec_valid", PA_ERR_INVALID);
  frameBytes_ = static_cast<std::uint32_t>(pa_frame_size(&spec));
  stream_ = pa_stream_new(server.Context(), "Pelmorant recording", &spec, nullptr);
  if (!stream_) throw SoundServerError("pa_stream_new", pa_context_errno(server.Context()));
  pa_stream_set_overflow_callback(
      stream_, [](pa_stream*, void* self) { static_cast<SoundRecordStream*>(self)->overflowed_ = true; }, this);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kMaximumMicroseconds, &spec));
  attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMicroseconds, &spec));
  attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
  ConnectSoundStream(server, stream_, "pa_stream_connect_record",
                     [&] { return pa_stream_connect_record(stream_, source.c_str(), &attributes, flags); });
}

SoundRecordStream::~SoundRecordStream() {
  pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
}

std::optional<int> SoundRecordStream::Drain(const std::function<void(const SoundPacket&)>& handler) {
  server_.Iterate();
  for (;;) {
    if (SoundStreamEnded(stream_)) {
      const int code = pa_context_errno(server_.Context());
      return code == PA_OK ? PA_ERR_KILLED : code;
    }
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream_, &data, &bytes) < 0) return pa_context_errno(server_.Context());
    if (bytes == 0) return std::nullopt;
    SoundPacket packet{.Frames = static_cast<std::int64_t>(bytes / frameBytes_),
                       .Stamp = OldestFrameStamp(),
                       .Silent = data == nullptr,
                       .Discontinuity = data == nullptr || overflowed_};
    if (data) packet.Bytes = std::span(static_cast<const std::uint8_t*>(data), bytes - bytes % frameBytes_);
    overflowed_ = false;
    try {
      handler(packet);
    } catch (...) {
      pa_stream_drop(stream_);
      throw;
    }
    pa_stream_drop(stream_);
  }
}

std::optional<std::int64_t> SoundRecordStream::OldestFrameStamp() const {
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &latency, &negative) < 0) return std::nullopt;
  const std::int64_t age = static_cast<std::int64_t>(latency) * 10;
  return MonotonicClockNow().count() - (negative ? -age : age);
}

}  // namespace pelmorant
