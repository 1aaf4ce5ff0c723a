#include <cstdio>
#include <optional>
#include <string_view>

#include "Pelmorant.App/EngineRun.h"
#include "Pelmorant.App/Version.h"
#include "engine/install/CameraInstall.h"
#include "model/data/AppDataFolder.h"
#include "platform/core/StopSignals.h"

namespace {

// The elevated camera installation: "--install-camera" [result file].
int RunCameraInstall(int argc, char** argv) {
  const pelmorant::CameraInstall install(pelmorant::CameraInstallLocations::ForThisProgram(), pelmorant::Elevation());
  return install.RunElevated(argc > 2 ? std::optional<std::filesystem::path>(argv[2]) : std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == pelmorant::CameraInstall::InstallArgument) {
    return RunCameraInstall(argc, argv);
  }
  // Before any thread starts, so that only the run's own wait takes the stop signals.
  pelmorant::StopSignals::Block();
  std::printf("Pelmorant %s\nData folder: %s\n", pelmorant::kVersion, pelmorant::AppDataFolder::Default().c_str());
  std::fflush(stdout);
  return pelmorant::RunEngineUntilStopped();
}
