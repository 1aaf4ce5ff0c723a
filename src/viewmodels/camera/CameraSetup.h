#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/core/Executor.h"
#include "model/core/Observable.h"
#include "model/core/Task.h"
#include "viewmodels/camera/ICameraInstaller.h"

namespace pelmorant {

class BindMemberList;

// Decides at each start whether the camera must be installed, runs that install at most once
// per start, and turns its outcome into the main window's camera notice with Try again. Lives
// on the UI thread: every call is made there and every property changes there; a call from
// another thread throws std::logic_error naming the member.
class CameraSetup : public Observable {
 public:
  CameraSetup(std::shared_ptr<ICameraInstaller> installer, Dispatcher& ui);

  // The camera notice's members: NoticeTitle, Notice, CanRetry.
  static const BindMemberList& BindableMembers();

  // Whether the virtual camera is usable; `allowInstall` lets it start an elevated install now.
  Task<bool> EnsureAtStartAsync(bool allowInstall);
  // The notice's Try again: installs again; returns whether it installed.
  Task<bool> RetryAsync();
  // Runs the install and sets the notice; returns whether it installed.
  Task<bool> InstallAsync();

  // The installed camera version is a whole number of at least the version this build needs.
  bool Usable() const;
  const std::optional<std::string>& Notice() const {
    CheckThread("Notice");
    return notice_;
  }
  bool CanRetry() const {
    CheckThread("CanRetry");
    return notice_.has_value();
  }
  std::string NoticeTitle() const;

 private:
  void SetNotice(std::optional<std::string> notice);

  std::shared_ptr<ICameraInstaller> installer_;
  Dispatcher& ui_;
  std::optional<std::string> notice_;
  bool installTried_ = false;
};

}  // namespace pelmorant
