/*
 * Checks the list of microphones and the choice of the default one against a sound server started
 * for the test, or against an address where none listens. The first two tests keep their server
 * object alive for the whole body, as the calls that follow depend on it.
 */
#include "engine/audio/AudioDevices.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/PrivateSoundServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

TEST(AudioDevicesTest, MicrophonesAreTheSourcesThatAreNoMonitors) {
  const testing::PrivateSoundServer server;
  const auto microphones = AudioDevices::Microphones();
  ASSERT_TRUE(microphones.Ok()) << microphones.Error().value_or("");
  EXPECT_EQ(microphones.Value(), (std::vector<AudioDevice>{{"sine", "Sine source at 440 Hz"}}));
  EXPECT_EQ(AudioDevices::DefaultMicrophone(), (AudioDevice{"sine", "Sine source at 440 Hz"}));
  EXPECT_EQ(microphones.Value()[0].ToString(), "AudioDevice { Id = sine, Name = Sine source at 440 Hz }");
}

TEST(AudioDevicesTest, AMonitorAsTheDefaultSourceIsNoDefaultMicrophone) {
  const testing::PrivateSoundServer server;
  server.Control("set-default-source speakers.monitor");
  EXPECT_EQ(AudioDevices::DefaultMicrophone(), std::nullopt);
}

TEST(AudioDevicesTest, NoServerFailsTheListInWords) {
  const testing::TempFolder folder;
  // Nothing is created at this path, so connecting fails. The list passes that failure on as text,
  // whereas the default microphone is merely nullopt, just as for a monitor.
  const testing::ScopedEnvironment environment({{"PULSE_SERVER", "unix:" + (folder.Path() / "none").string()}});
  EXPECT_EQ(AudioDevices::Microphones().Error(), "Could not list the microphones: 0x00000006 Connection refused");
  EXPECT_EQ(AudioDevices::DefaultMicrophone(), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
