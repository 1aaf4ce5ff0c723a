#pragma once

#include "engine/install/CameraInstall.h"
#include "model/core/Executor.h"
#include "viewmodels/camera/ICameraInstaller.h"

namespace pelmorant {

// The application's camera installer: the installation of this program, its elevated install
// run on the pool.
class AppCameraInstaller final : public ICameraInstaller {
 public:
  AppCameraInstaller(CameraInstall install, IExecutor& pool) : install_(std::move(install)), pool_(pool) {}

  bool AppInstalled() const override { return install_.AppInstalled(); }
  std::optional<std::string> InstalledVersion() const override { return install_.InstalledVersion(); }
  Task<CameraInstallResult> InstallAsync() override { return install_.InstallAsync(pool_); }

 private:
  const CameraInstall install_;
  IExecutor& pool_;
};

}  // namespace pelmorant
