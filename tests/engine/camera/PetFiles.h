#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/Files.h"
#include "support/GifWriter.h"

namespace pelmorant::testing {

// Luma of a black frame, and of white and the colours of kGifTestColours, BT.601 limited range.
inline constexpr std::uint8_t kBlack = 16;
inline constexpr int kWhiteLuma = 235, kRedLuma = 82, kGreenLuma = 145, kBlueLuma = 41;

// A GIF of `frames` uniform 4x4 frames of the given indexes of kGifTestColours in turn, each shown for
// `centiseconds`.
inline void WriteGifOf(const std::filesystem::path& path, const std::vector<std::uint8_t>& indexes, int frames,
                       int centiseconds) {
  std::vector<GifTestFrame> list;
  for (int i = 0; i < frames; ++i) {
    list.push_back(GifTestFrame{0, 0, 4, 4, std::vector<std::uint8_t>(16, indexes[i % indexes.size()]), centiseconds});
  }
  WriteGif(path, 4, 4, kGifTestColours, list);
}

// "climber.json": a pet with every clip that living on the user needs, and feet at the bottom
// middle; all its clips are green.
inline void WriteClimbingPet(const std::filesystem::path& folder) {
  WriteGifOf(folder / "green.gif", {3}, 4, 10);
  WriteText(folder / "climber.json", R"({"name": "Climber", "width": 4, "height": 4,
    "idle": {"name": "idle", "file": "green.gif", "durationMs": 400}, "idleExitsMs": [0, 200],
    "loops": [{"name": "walk", "file": "green.gif", "durationMs": 400, "exitsMs": [0, 200], "pose": "rest"},
              {"name": "walkLeft", "file": "green.gif", "durationMs": 400, "exitsMs": [0, 200], "pose": "rest"},
              {"name": "sleep", "file": "green.gif", "durationMs": 400, "exitsMs": [0], "pose": "sleepy"}],
    "actions": [{"name": "fallAsleep", "file": "green.gif", "durationMs": 400, "to": "sleepy"},
                {"name": "wakeUp", "file": "green.gif", "durationMs": 400, "from": "sleepy"},
                {"name": "jump", "file": "green.gif", "durationMs": 400},
                {"name": "ball", "file": "green.gif", "durationMs": 400},
                {"name": "fall", "file": "green.gif", "durationMs": 400},
                {"name": "lick", "file": "green.gif", "durationMs": 400}],
    "feet": {"x": 2, "y": 4}})");
}

// "follower.json": a pet of one green idle loop that reacts to a smile by waving (blue).
inline void WriteFollowingPet(const std::filesystem::path& folder) {
  WriteGifOf(folder / "green.gif", {3}, 4, 10);
  WriteGifOf(folder / "blue.gif", {2}, 4, 10);
  WriteText(folder / "follower.json", R"({"name": "Follower", "width": 4, "height": 4,
    "idle": {"name": "idle", "file": "green.gif", "durationMs": 400}, "idleExitsMs": [0, 200],
    "actions": [{"name": "wave", "file": "blue.gif", "durationMs": 400, "interrupts": true}],
    "reactions": {"smile": "wave"}})");
}

}  // namespace pelmorant::testing
