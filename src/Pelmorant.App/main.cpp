#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelmorant.App/shell/ProgramRun.h"
#include "engine/install/CameraInstall.h"
#include "engine/update/UpdateHook.h"
#include "platform/core/HeapThresholds.h"

namespace {

// The elevated camera installation: "--install-camera" [result file].
int RunCameraInstall(int argc, char** argv) {
  const pelmorant::CameraInstall install(pelmorant::CameraInstallLocations::ForThisProgram(), pelmorant::Elevation());
  return install.RunElevated(argc > 2 ? std::optional<std::filesystem::path>(argv[2]) : std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  // The update hook comes first: it runs after the program that started it has ended.
  if (argc > 1 && std::string_view(argv[1]) == pelmorant::UpdateHook::Argument) {
    return pelmorant::UpdateHook::Run(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (argc > 1 && std::string_view(argv[1]) == pelmorant::CameraInstall::InstallArgument) {
    return RunCameraInstall(argc, argv);
  }
  pelmorant::UseSteadyHeapThresholds();
  return pelmorant::RunProgram(argc, argv);
}
