#include "platform/audio/SoundServer.h"

#include <gtest/gtest.h>

#include <pulse/def.h>

#include <chrono>

#include "support/PrivateSoundServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

TEST(SoundServerTest, ListsSourcesWithTheirFormatsAndTheDefaults) {
  const testing::PrivateSoundServer private_server;
  SoundServer server;
  const auto sources = server.Sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].Name, "speakers.monitor");
  EXPECT_TRUE(sources[0].IsMonitor);
  EXPECT_EQ(sources[1].Name, "sine");
  EXPECT_FALSE(sources[1].IsMonitor);
  EXPECT_EQ(sources[1].SampleFormat, "float32le");
  EXPECT_EQ(sources[1].Rate, 44'100u);
  EXPECT_EQ(sources[1].Channels, 1u);
  const SoundServerDefaults defaults = server.Defaults();
  EXPECT_EQ(defaults.DefaultSource, "sine");
  EXPECT_EQ(defaults.DefaultSink, "speakers");
  const auto sink = server.Sink("speakers");
  ASSERT_TRUE(sink);
  EXPECT_EQ(sink->Description, "Speakers");
  EXPECT_EQ(sink->MonitorSource, "speakers.monitor");
  EXPECT_FALSE(server.Source("absent"));
  EXPECT_FALSE(server.Sink("absent"));
  // An unknown name leaves the connection working.
  EXPECT_EQ(server.Source("sine")->Description, "Sine source at 440 Hz");
}

TEST(SoundServerTest, NoServerIsAConnectionFailure) {
  const testing::TempFolder folder;
  const testing::ScopedEnvironment environment({{"PULSE_SERVER", "unix:" + (folder.Path() / "none").string()}});
  try {
    SoundServer server(std::chrono::seconds(5));
    FAIL() << "connected to no server";
  } catch (const SoundServerError& error) {
    EXPECT_EQ(error.Call(), "pa_context_connect");
    EXPECT_EQ(error.Code(), PA_ERR_CONNECTIONREFUSED);
    EXPECT_EQ(error.Description(), "0x00000006 Connection refused");
  }
}

}  // namespace
}  // namespace pelmorant
