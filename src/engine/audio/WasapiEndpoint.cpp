/*
 * Opens a record stream on a sound server source and passes its packets to the capture. Both open
 * functions make a connection, look up the source and let Open choose the sample format and start
 * the stream; the system sound is the monitor source of the default output. Drain then hands over
 * the waiting packets until the stream ends or, for the system sound, the default output changes.
 */
#include "engine/audio/WasapiEndpoint.h"

#include "platform/audio/SoundRecordStream.h"
#include "platform/audio/SoundServer.h"

namespace pelmorant {

WasapiEndpoint::~WasapiEndpoint() {
  stream_.reset();  // before its connection
}

std::unique_ptr<WasapiEndpoint> WasapiEndpoint::OpenMicrophone(const std::optional<std::string>& id) {
  std::unique_ptr<WasapiEndpoint> endpoint(new WasapiEndpoint());
  endpoint->server_ = std::make_unique<SoundServer>();
  SoundServer& server = *endpoint->server_;
  const std::string name = id ? *id : server.Defaults().DefaultSource;
  const std::optional<SoundSourceInfo> source = name.empty() ? std::nullopt : server.Source(name);
  // An id that is given but empty ends here too, since no source is looked up for an empty name.
  if (id && !source) {
    throw AudioOpenException(AudioStartFailure::NoDevice,
                             "The chosen microphone is not connected (" +
                                 SoundServerError::NoEntity("pa_context_get_source_info_by_name").Description() +
                                 ").");
  }
  // A monitor is accepted when it was chosen by its id; only as the default source does it count
  // as no microphone.
  if (!source || (!id && source->IsMonitor)) {
    throw AudioOpenException(AudioStartFailure::NoDevice, "There is no microphone.");
  }
  endpoint->Open(*source, false);
  return endpoint;
}

std::unique_ptr<WasapiEndpoint> WasapiEndpoint::OpenSystemSound() {
  std::unique_ptr<WasapiEndpoint> endpoint(new WasapiEndpoint());
  endpoint->server_ = std::make_unique<SoundServer>();
  SoundServer& server = *endpoint->server_;
  const std::string sinkName = server.Defaults().DefaultSink;
  const std::optional<SoundSinkInfo> sink = sinkName.empty() ? std::nullopt : server.Sink(sinkName);
  // A missing default name, output or monitor leaves this empty, so all three give the same
  // failure below.
  const std::optional<SoundSourceInfo> monitor = sink ? server.Source(sink->MonitorSource) : std::nullopt;
  if (!monitor) {
    throw AudioOpenException(AudioStartFailure::Other,
                             "There is no sound output to record the system sound from (" +
                                 SoundServerError::NoEntity("pa_context_get_sink_info_by_name").Description() + ").");
  }
  // The copy keeps the monitor's source name, rate and format, which the stream needs, but takes
  // the output's description, so names and messages show the output rather than its monitor.
  SoundSourceInfo named = *monitor;
  named.Description = sink->Description.empty() ? sink->Name : sink->Description;
  endpoint->Open(named, true);
  endpoint->WatchDefaultOutput(sink->Name);
  return endpoint;
}

std::optional<SampleEncoding> WasapiEndpoint::Parse(const std::string& sampleFormat) {
  if (sampleFormat == "float32le") return SampleEncoding::Float32;
  if (sampleFormat == "s16le") return SampleEncoding::Int16;
  if (sampleFormat == "s24le") return SampleEncoding::Int24;
  if (sampleFormat == "s32le") return SampleEncoding::Int32;
  return std::nullopt;
}

std::string WasapiEndpoint::Lost(int code) {
  const SoundServerError error("pa_stream", code);
  return error.DeviceGone() ? "the device was disconnected" : "the device failed: " + error.Description();
}

void WasapiEndpoint::Open(const SoundSourceInfo& source, bool loopback) {
  const std::string friendly = source.Description.empty() ? source.Name : source.Description;
  name_ = loopback ? "System sound (" + friendly + ")" : friendly;
  id_ = source.Name;
  const std::string what = loopback ? "the system sound (" + friendly + ")" : "the microphone " + friendly;
  // Formats the mixer cannot read are asked for as float at the source's rate and channels.
  const std::optional<SampleEncoding> encoding = Parse(source.SampleFormat);
  // This must describe the same layout as the format asked for below, because readers decode the
  // packets by it. A source in s16be at 44100 Hz with one channel, which Parse does not know,
  // becomes Float32 here and float32le there, both still at 44100 Hz and one channel.
  format_ = PcmFormat{.SampleRate = static_cast<std::int32_t>(source.Rate),
                      .Channels = static_cast<std::int32_t>(source.Channels),
                      .Encoding = encoding.value_or(SampleEncoding::Float32)};
  const SoundStreamFormat asked{.SampleFormat = encoding ? source.SampleFormat : "float32le",
                                .Rate = source.Rate,
                                .Channels = source.Channels};
  try {
    stream_ = std::make_unique<SoundRecordStream>(*server_, source.Name, asked);
  } catch (const SoundServerError& error) {
    throw OpenFailure(error, what, loopback);
  }
}

AudioOpenException WasapiEndpoint::OpenFailure(const SoundServerError& error, const std::string& what, bool loopback) {
  // Refused access gets its own kind only for a microphone; for the system sound, both refused
  // access and a missing device are reported as Other.
  if (!loopback && error.AccessDenied()) {
    return AudioOpenException(
        AudioStartFailure::AccessDenied,
        "The system is blocking the microphone (the desktop's privacy settings): could not start " + what + ".");
  }
  const AudioStartFailure failure =
      !loopback && error.DeviceGone() ? AudioStartFailure::NoDevice : AudioStartFailure::Other;
  return AudioOpenException(failure, "Could not start " + what + ": " + error.Description());
}

void WasapiEndpoint::WatchDefaultOutput(const std::string& sink) {
  // The callback writes to this endpoint, which owns the connection that calls it. The flag is
  // never cleared, so switching back to the first output does not revive the capture.
  server_->WatchDefaultSink([this, sink](const std::string& current) {
    if (current != sink) defaultOutputChanged_ = true;
  });
}

std::optional<std::string> WasapiEndpoint::Drain(const AudioPacketHandler& handler) {
  // Checked before the stream is read, so packets still waiting after a change are not handed on.
  // A change noticed while the stream drains is reported by the next call.
  if (defaultOutputChanged_) return "the default output changed (it is not followed: record again to capture the new one)";
  const std::optional<int> ended = stream_->Drain([&handler](const SoundPacket& packet) {
    handler(packet.Bytes, packet.Frames, packet.Stamp, packet.Silent, packet.Discontinuity);
  });
  if (ended) return Lost(*ended);
  return std::nullopt;
}

}  // namespace pelmorant
