#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "model/audio/PcmFormat.h"
#include "model/core/EnumMembers.h"

namespace pelmorant {

// A sound source of a capture; also its index in the mixer and in every per-source array.
enum class AudioSource : std::int32_t { Microphone = 0, SystemSound = 1 };

template <>
struct EnumMembers<AudioSource> {
  static constexpr std::pair<AudioSource, std::string_view> All[] = {{AudioSource::Microphone, "Microphone"},
                                                                     {AudioSource::SystemSound, "SystemSound"}};
};

// Why a capture could not start.
enum class AudioStartFailure : std::int32_t { None = 0, AccessDenied = 1, NoDevice = 2, Other = 3 };

template <>
struct EnumMembers<AudioStartFailure> {
  static constexpr std::pair<AudioStartFailure, std::string_view> All[] = {
      {AudioStartFailure::None, "None"},
      {AudioStartFailure::AccessDenied, "AccessDenied"},
      {AudioStartFailure::NoDevice, "NoDevice"},
      {AudioStartFailure::Other, "Other"}};
};

// Thrown while a source opens: the message and the kind of failure.
class AudioOpenException : public std::runtime_error {
 public:
  AudioOpenException(AudioStartFailure failure, const std::string& message)
      : std::runtime_error(message), failure_(failure) {}
  AudioStartFailure Failure() const { return failure_; }

 private:
  AudioStartFailure failure_;
};

// One packet of an endpoint: its bytes (empty for a silent packet), frame count, device stamp in
// performance-counter ticks (if any), and the silent and discontinuity flags.
using AudioPacketHandler = std::function<void(std::span<const std::uint8_t> bytes, std::int64_t frames,
                                              std::optional<std::int64_t> stamp, bool silent, bool discontinuity)>;

// A sound device being read, as the capture sees it: the seam where tests put fakes.
class IAudioEndpoint {
 public:
  virtual ~IAudioEndpoint() = default;
  virtual const std::string& Name() const = 0;
  virtual const PcmFormat& Format() const = 0;
  // Hands every waiting packet to `handler`; returns why the device stopped, or nothing.
  virtual std::optional<std::string> Drain(const AudioPacketHandler& handler) = 0;
};

// Opens one source's endpoint on the capture thread; throws AudioOpenException when it cannot.
using AudioEndpointOpener = std::function<std::unique_ptr<IAudioEndpoint>()>;

}  // namespace pelmorant
