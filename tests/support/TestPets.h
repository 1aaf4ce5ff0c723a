#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Bt601Reference.h"
#include "support/Files.h"
#include "support/WebpWriter.h"

namespace pelmorant::testing {

// A plain-colour clip colour, BGRA.
struct PetColour {
  std::uint8_t B, G, R;
  int Luma() const {
    const std::uint8_t pixel[4] = {B, G, R, 255};
    return ReferenceLuma(pixel);
  }
};
constexpr PetColour kIdleColour{0, 0, 255};
constexpr PetColour kWaveColour{255, 0, 0};
constexpr PetColour kOtherColour{0, 255, 0};
constexpr int kPetSide = 64;

// One action of a test pet and the colour of its clip.
struct TestPetAction {
  std::string Name;
  PetColour Colour = kOtherColour;
};

// Two frames of half the clip's length each; the second differs in its corner pixel only, so
// that the encoder keeps both.
inline void WriteClip(const std::filesystem::path& path, PetColour colour, int durationMs) {
  std::vector<std::uint8_t> frame;
  for (int i = 0; i < 8 * 8; ++i) frame.insert(frame.end(), {colour.B, colour.G, colour.R, 255});
  std::vector<std::uint8_t> second = frame;
  second[0] ^= 1;
  WriteAnimatedWebp(path, 8, 8, {frame, second}, {durationMs / 2, durationMs / 2});
}

// Writes a pet into `folder`: a red idle, one clip an action (each 200 ms long), and
// `reactions` (a JSON object).
inline void WritePet(const std::filesystem::path& folder, const std::vector<TestPetAction>& actions,
                     const std::string& reactions = "{}") {
  std::filesystem::create_directories(folder);
  WriteClip(folder / "idle.webp", kIdleColour, 1000);
  std::string list;
  for (const TestPetAction& action : actions) {
    WriteClip(folder / (action.Name + ".webp"), action.Colour, 200);
    if (!list.empty()) list += ", ";
    list += R"({"name": ")" + action.Name + R"(", "file": ")" + action.Name +
            R"(.webp", "durationMs": 200, "interrupts": true})";
  }
  WriteText(folder / "pet.json", R"({"name": "Test", "width": 64, "height": 64,
    "idle": {"name": "idle", "file": "idle.webp", "durationMs": 1000}, "idleExitsMs": [0],
    "actions": [)" + list + R"(], "reactions": )" +
                                     reactions + "}");
}

}  // namespace pelmorant::testing
