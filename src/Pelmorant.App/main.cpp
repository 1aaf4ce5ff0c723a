#include <optional>
#include <string_view>

#include "Pelmorant.App/shell/ProgramRun.h"
#include "engine/install/CameraInstall.h"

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
  return pelmorant::RunProgram(argc, argv);
}
