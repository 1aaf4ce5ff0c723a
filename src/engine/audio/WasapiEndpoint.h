#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioEndpoint.h"

namespace pelmorant {

class SoundServer;
class SoundRecordStream;
class SoundServerError;
struct SoundSourceInfo;

// A microphone, or the system sound (the monitor of the default output), read from the sound
// server on a connection of its own. The stream stays on its device: an unplugged device ends it,
// and the system sound ends when the default output changes (it does not follow).
class WasapiEndpoint final : public IAudioEndpoint {
 public:
  ~WasapiEndpoint() override;

  // The microphone of that id (a source name), or the default one. Throws AudioOpenException:
  // NoDevice "The chosen microphone is not connected (" + description + ")." or "There is no
  // microphone."; connection failures as Open's.
  static std::unique_ptr<WasapiEndpoint> OpenMicrophone(const std::optional<std::string>& id);

  // The default output's monitor, named "System sound (" + the output's description + ")".
  static std::unique_ptr<WasapiEndpoint> OpenSystemSound();

  // The sample layout of a server format name: float32le, s16le, s24le or s32le; else nothing.
  static std::optional<SampleEncoding> Parse(const std::string& sampleFormat);

  // "the device was disconnected" for a source that went away, else "the device failed: " + the
  // server's error described.
  static std::string Lost(int code);

  // Why opening `what` ("the microphone " + name, or "the system sound (" + name + ")") failed:
  // AccessDenied for the microphone when the server refuses access, NoDevice when it is gone,
  // else Other, with "Could not start " + what + ": " + the server's error described.
  static AudioOpenException OpenFailure(const SoundServerError& error, const std::string& what, bool loopback);

  const std::string& Name() const override { return name_; }
  const PcmFormat& Format() const override { return format_; }
  std::optional<std::string> Drain(const AudioPacketHandler& handler) override;

 private:
  WasapiEndpoint() = default;
  void Open(const SoundSourceInfo& source, bool loopback);
  // Sets the changed flag once the server's default output is not `sink` any more.
  void WatchDefaultOutput(const std::string& sink);

  std::unique_ptr<SoundServer> server_;
  std::unique_ptr<SoundRecordStream> stream_;
  std::string name_;
  std::string id_;
  PcmFormat format_;
  bool defaultOutputChanged_ = false;
};

}  // namespace pelmorant
