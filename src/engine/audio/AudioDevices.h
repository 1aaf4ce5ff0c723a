#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/Result.h"
#include "model/core/ValueRecord.h"

namespace pelmorant {

struct SoundSourceInfo;

// One sound device: its endpoint id (the sound server's source name) and friendly name (the
// source's description, or the id when it has none).
struct AudioDevice {
  std::string Id;
  std::string Name;

  static constexpr std::string_view kRecordName = "AudioDevice";
  static constexpr std::string_view kMemberNames[] = {"Id", "Name"};
  auto Members() const { return std::tie(Id, Name); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const AudioDevice& a, const AudioDevice& b) { return RecordEquals(a, b); }
};

// The microphones of the sound server: its sources that are not monitors of an output.
class AudioDevices {
 public:
  // Every microphone in the server's order, or "Could not list the microphones: " + the server's
  // error described.
  static Result<std::vector<AudioDevice>> Microphones();

  // The server's default source unless that is a monitor; nothing when there is none or anything
  // fails.
  static std::optional<AudioDevice> DefaultMicrophone();

  static AudioDevice Describe(const SoundSourceInfo& source);
};

}  // namespace pelmorant
