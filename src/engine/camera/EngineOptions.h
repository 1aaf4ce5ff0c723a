#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/faces/PersonaFiles.h"
#include "model/data/AppDataFolder.h"

namespace pelmorant {

// What the camera engine is started with; set before the start and never changed afterwards.
struct EngineOptions {
  // Holds "settings.json" and the folder "Clips".
  std::filesystem::path DataFolder = AppDataFolder::Default();
  // The Output Feed name to create; none for a new random one.
  std::optional<std::string> SectionName;
  // The face detector and landmark models.
  std::filesystem::path FaceModelsFolder = PersonaFiles::Default().Models();
  // Where the inference runtime library is loaded from before the first face-sensing session.
  std::optional<std::filesystem::path> RuntimeFolder;
  // A switch between Live and the Stand-In fades over FadeTicks + 1 ticks (0 to 255).
  std::int32_t FadeTicks = 15;
  // Frames of a Clip's tail crossfaded into its head when it loops; 0 loops plainly.
  std::int32_t ClipLoopFadeFrames = 0;
  bool CreateVirtualCamera = true;
};

}  // namespace pelmorant
