#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/install/CameraFolder.h"
#include "engine/install/CameraInstallResult.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "platform/process/Elevation.h"

namespace pelmorant {

// Where the camera installation reads and writes. The defaults are the machine's own
// locations; tests point every one into a temporary folder.
struct CameraInstallLocations {
  // Holds the camera folders (/opt).
  std::filesystem::path ProgramFiles;
  // The machine's settings (/etc): modprobe.d, modules-load.d and the registry that names the
  // registered camera library.
  std::filesystem::path SystemConfig;
  // The running program; its "camera" folder holds the files to install.
  std::filesystem::path Program;
  // An installed copy of the program runs from below this folder.
  std::filesystem::path InstallPrefix;
  // Private folder for the elevated run's result file; none for the user's runtime folder.
  std::optional<std::filesystem::path> ScratchFolder;
  std::filesystem::path Modprobe = "/sbin/modprobe";

  static CameraInstallLocations ForThisProgram();
};

// Installs the camera library and host under the program files folder, elevated and once, and
// starts their removal when the application is removed.
class CameraInstall {
 public:
  // The camera version this build installs and expects.
  static constexpr const char* Version = "3";
  static constexpr const char* VersionFileName = "camera-version.txt";
  static constexpr const char* InstallArgument = "--install-camera";

  CameraInstall(CameraInstallLocations locations, Elevation elevation);

  // The current camera folder joined with the library's file name.
  std::filesystem::path InstalledDll() const;
  // True when this copy runs from an installation.
  bool AppInstalled() const;
  // The registered camera library's path: the default value of the camera class's
  // InprocServer32 key in the machine's registry; none when it is missing or the registry
  // cannot be read.
  std::optional<std::string> RegisteredDll() const;
  // The camera folder whose library is the registered one, or none.
  std::optional<std::filesystem::path> OurFolder() const;
  // The trimmed text of OurFolder's version file; none without a folder or a readable file.
  std::optional<std::string> InstalledVersion() const;

  // Runs this program elevated with "--install-camera" and a result file, waits, and turns
  // its end into a result. Blocks; InstallAsync runs it on the pool.
  CameraInstallResult Install() const;
  Task<CameraInstallResult> InstallAsync(IExecutor& pool) const;

  // The elevated run: installs into the current camera folder and returns the exit code, 0 on
  // success and 1 on failure, whose message then goes into `resultFile` when given.
  int RunElevated(const std::optional<std::filesystem::path>& resultFile) const;

  // Starts the uninstall script of an installed camera folder elevated, without waiting;
  // never fails.
  void StartUninstall() const noexcept;

 private:
  std::array<CameraFolder, 2> Folders() const;
  void InstallFiles() const;

  CameraInstallLocations locations_;
  Elevation elevation_;
};

}  // namespace pelmorant
