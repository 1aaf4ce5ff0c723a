/*
 * Asks a sound server object made for each call for its sources and turns those that are not
 * monitors into id and name pairs; a server error becomes a failed result for the list, but simply
 * nothing for the default microphone.
 */
#include "engine/audio/AudioDevices.h"

#include "platform/audio/SoundServer.h"

namespace pelmorant {

Result<std::vector<AudioDevice>> AudioDevices::Microphones() {
  try {
    SoundServer server;
    std::vector<AudioDevice> microphones;
    for (const SoundSourceInfo& source : server.Sources()) {
      if (!source.IsMonitor) microphones.push_back(Describe(source));
    }
    return Result<std::vector<AudioDevice>>::Success(std::move(microphones));
  } catch (const SoundServerError& error) {
    return Result<std::vector<AudioDevice>>::Fail("Could not list the microphones: " + error.Description());
  }
}

std::optional<AudioDevice> AudioDevices::DefaultMicrophone() {
  try {
    SoundServer server;
    const std::string name = server.Defaults().DefaultSource;
    // An empty name means the server has no default source, so no lookup is made for it.
    if (name.empty()) return std::nullopt;
    const std::optional<SoundSourceInfo> source = server.Source(name);
    if (!source || source->IsMonitor) return std::nullopt;
    return Describe(*source);
  } catch (const SoundServerError&) {
    return std::nullopt;
  }
}

AudioDevice AudioDevices::Describe(const SoundSourceInfo& source) {
  return AudioDevice{.Id = source.Name, .Name = source.Description.empty() ? source.Name : source.Description};
}

}  // namespace pelmorant
