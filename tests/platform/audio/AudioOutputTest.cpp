#include "platform/audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/SoundRecordStream.h"
#include "platform/audio/SoundServer.h"
#include "support/PrivateSoundServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

// Plays a 440 Hz tone, block by block as the stream takes them, until `frames` were written.
void PlayTone(AudioOutput& output, std::int64_t frames, const std::function<void()>& between) {
  std::vector<float> block(std::size_t(AudioOutput::kBlockFrames) * AudioOutput::kChannels);
  std::int64_t written = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (written < frames && std::chrono::steady_clock::now() < deadline) {
    if (output.WritableFrames() >= AudioOutput::kBlockFrames) {
      for (int i = 0; i < AudioOutput::kBlockFrames; ++i) {
        const float value = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(written + i) / AudioOutput::kRate));
        block[std::size_t(2 * i)] = block[std::size_t(2 * i + 1)] = value;
      }
      output.Write(block);
      written += AudioOutput::kBlockFrames;
    }
    between();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(AudioOutputTest, PlaysOnTheDefaultOutputAndCountsWhatWasPlayed) {
  const testing::PrivateSoundServer private_server;
  SoundServer monitorServer;
  SoundRecordStream monitor(monitorServer, "speakers.monitor", SoundStreamFormat{"float32le", 48000, 2});
  float peak = 0;
  const auto listen = [&] {
    monitor.Drain([&peak](const SoundPacket& packet) {
      for (std::size_t i = 0; i + sizeof(float) <= packet.Bytes.size(); i += sizeof(float)) {
        float sample = 0;
        std::memcpy(&sample, packet.Bytes.data() + i, sizeof sample);
        peak = std::max(peak, std::abs(sample));
      }
    });
  };
  AudioOutput output("Pelmorant test");
  PlayTone(output, AudioOutput::kRate / 2, listen);
  // Everything written is played within the queue's length and a little.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (output.PlayedFrames().value_or(0) < AudioOutput::kRate / 2 - AudioOutput::kBlockFrames &&
         std::chrono::steady_clock::now() < deadline) {
    output.WritableFrames();
    listen();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(output.PlayedFrames().value_or(0), AudioOutput::kRate / 2 - AudioOutput::kBlockFrames);
  EXPECT_LE(output.PlayedFrames().value_or(0), AudioOutput::kRate / 2);
  EXPECT_NEAR(peak, 0.5f, 0.05f);
  output.Flush();
  EXPECT_EQ(output.PlayedFrames().value_or(0), 0);
}

TEST(AudioOutputTest, NoServerIsAConnectionFailure) {
  const testing::TempFolder folder;
  const testing::ScopedEnvironment environment({{"PULSE_SERVER", "unix:" + (folder.Path() / "none").string()}});
  EXPECT_THROW(AudioOutput("Pelmorant test"), SoundServerError);
}

}  // namespace
}  // namespace pelmorant
