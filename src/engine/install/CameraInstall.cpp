#include "engine/install/CameraInstall.h"

#include <exception>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/install/InstallFiles.h"
#include "engine/install/LoopbackModule.h"
#include "engine/install/UninstallScript.h"
#include "model/camera/CameraHostProgram.h"
#include "model/feed/CameraIdentity.h"
#include "model/text/TextChecks.h"
#include "platform/com/ComRegistration.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/RuntimeFolder.h"
#include "platform/core/SecureRandom.h"
#include "platform/files/Files.h"
#include "platform/process/Programs.h"
#include "platform/registry/Registry.h"

#ifndef PELMORANT_INSTALL_PREFIX
#error "PELMORANT_INSTALL_PREFIX must name the installation prefix"
#endif

namespace pelmorant {

namespace fs = std::filesystem;

CameraInstallLocations CameraInstallLocations::ForThisProgram() {
  return {.ProgramFiles = KnownFolders::ProgramFiles(),
          .SystemConfig = KnownFolders::SystemConfig(),
          .Program = CurrentProgram(),
          .InstallPrefix = PELMORANT_INSTALL_PREFIX,
          .ScratchFolder = std::nullopt};
}

CameraInstall::CameraInstall(CameraInstallLocations locations, Elevation elevation)
    : locations_(std::move(locations)), elevation_(std::move(elevation)) {}

std::array<CameraFolder, 2> CameraInstall::Folders() const { return CameraFolders::For(locations_.ProgramFiles); }

fs::path CameraInstall::InstalledDll() const { return Folders()[0].DllPath(); }

bool CameraInstall::AppInstalled() const { return RunsFromBelow(locations_.Program, locations_.InstallPrefix); }

std::optional<std::string> CameraInstall::RegisteredDll() const {
  try {
    return Registry::InFolder(locations_.SystemConfig)
        .GetString(ComRegistration::InprocServerKey(CameraIdentity::kSourceClassId), "");
  } catch (const std::exception&) {
    // A damaged or unreadable registry registers nothing.
    return std::nullopt;
  }
}

std::optional<fs::path> CameraInstall::OurFolder() const {
  const auto folders = Folders();
  const std::optional<CameraFolder> registered = CameraFolders::Registered(RegisteredDll(), folders);
  if (!registered) return std::nullopt;
  return registered->Path;
}

std::optional<std::string> CameraInstall::InstalledVersion() const {
  const std::optional<fs::path> folder = OurFolder();
  if (!folder) return std::nullopt;
  try {
    const std::optional<std::string> text = ReadFileIfExists(*folder / VersionFileName);
    if (!text) return std::nullopt;
    return std::string(TrimWhiteSpace(*text));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

CameraInstallResult CameraInstall::Install() const {
  const fs::path scratch = locations_.ScratchFolder ? *locations_.ScratchFolder : RuntimeFolder::Default();
  const fs::path resultFile = scratch / ("pelmorant-camera-install-" + SecureRandomHex32() + ".txt");
  // Removes the result file however the run ends.
  struct RemoveAtEnd {
    const fs::path& path;
    ~RemoveAtEnd() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } removeAtEnd{resultFile};
  const ElevatedExit exit = elevation_.Run(locations_.Program, {InstallArgument, resultFile.string()});
  if (exit.Declined) return CameraInstallResult::Declined();
  if (exit.ExitCode == 0) return CameraInstallResult::Installed();
  std::optional<std::string> message;
  try {
    message = ReadFileIfExists(resultFile);
  } catch (const std::exception&) {
  }
  if (message) return CameraInstallResult::Failed(std::string(TrimWhiteSpace(*message)));
  return CameraInstallResult::Failed("the installer exited with code " + std::to_string(exit.ExitCode) + ".");
}

Task<CameraInstallResult> CameraInstall::InstallAsync(IExecutor& pool) const {
  co_await ResumeOn(pool);
  co_return Install();
}

void CameraInstall::InstallFiles() const {
  const CameraFolder current = Folders()[0];
  fs::create_directories(current.Path);
  // Until registration succeeded the folder holds no version file.
  fs::remove(current.Path / VersionFileName);
  CopyFilesReplacing(locations_.Program.parent_path() / "camera", current.Path);
  WriteInstalledText(current.Path / UninstallScript::FileName,
                     UninstallScript::Text(current.Path, LoopbackModule::OptionsFile(locations_.SystemConfig),
                                           LoopbackModule::LoadAtBootFile(locations_.SystemConfig)),
                     fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec);
  const int code = RunProgram(current.Path / CameraHostProgram::FileName,
                              {CameraHostProgram::RegisterArgument, current.DllPath().string()});
  if (code != 0) {
    throw std::runtime_error("registering " + InstalledDll().string() + " failed (" + CameraHostProgram::FileName +
                             " exit code " + std::to_string(code) + ").");
  }
  LoopbackModule::MakeAvailable(locations_.SystemConfig, locations_.Modprobe);
  WriteInstalledText(current.Path / VersionFileName, Version);
  for (const CameraFolder& folder : Folders()) {
    if (!folder.Legacy) continue;
    std::error_code ignored;
    fs::remove_all(folder.Path, ignored);
  }
}

int CameraInstall::RunElevated(const std::optional<fs::path>& resultFile) const {
  try {
    InstallFiles();
    return 0;
  } catch (const std::exception& error) {
    if (resultFile) {
      try {
        WriteInstalledText(*resultFile, error.what());
      } catch (const std::exception&) {
      }
    }
    return 1;
  }
}

void CameraInstall::StartUninstall() const noexcept {
  try {
    const auto folders = Folders();
    const std::optional<CameraFolder> folder = CameraFolders::ToUninstall(
        folders, [](const fs::path& path) { return fs::exists(path / UninstallScript::FileName); });
    if (!folder) return;
    std::vector<std::string> arguments;
    // The script unregisters the library only when it removes the registered one's folder.
    if (folder->Path != OurFolder()) arguments.emplace_back(UninstallScript::KeepRegistration);
    elevation_.Start(folder->Path / UninstallScript::FileName, arguments, "/");
  } catch (...) {
  }
}

}  // namespace pelmorant
