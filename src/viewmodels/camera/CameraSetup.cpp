#include "viewmodels/camera/CameraSetup.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "engine/install/CameraInstall.h"
#include "model/core/BindableMembers.h"

namespace pelmorant {
namespace {

// True for a text of decimal digits only whose value is at least the needed version; the
// value is compared without converting, so no length of digits can overflow.
bool IsVersionAtLeastNeeded(const std::optional<std::string>& version) {
  if (!version || version->empty()) return false;
  if (!std::all_of(version->begin(), version->end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const std::string_view digits =
      std::string_view(*version).substr(std::min(version->find_first_not_of('0'), version->size()));
  const std::string_view needed = CameraInstall::Version;
  return digits.size() != needed.size() ? digits.size() > needed.size() : digits >= needed;
}

}  // namespace

CameraSetup::CameraSetup(std::shared_ptr<ICameraInstaller> installer, Dispatcher& ui)
    : installer_(std::move(installer)), ui_(ui) {}

const BindMemberList& CameraSetup::BindableMembers() {
  static const BindMemberList members(BindMembers<CameraSetup>()
                                          .OneWay("NoticeTitle", &CameraSetup::NoticeTitle)
                                          .OneWay("Notice", &CameraSetup::Notice)
                                          .OneWay("CanRetry", &CameraSetup::CanRetry)
                                          .Build());
  return members;
}

bool CameraSetup::Usable() const {
  CheckThread("Usable");
  return IsVersionAtLeastNeeded(installer_->InstalledVersion());
}

std::string CameraSetup::NoticeTitle() const {
  CheckThread("NoticeTitle");
  return installer_->InstalledVersion() ? "Camera needs updating" : "Camera not installed";
}

void CameraSetup::SetNotice(std::optional<std::string> notice) {
  if (notice == notice_) return;
  notice_ = std::move(notice);
  Notify({"Notice", "CanRetry", "NoticeTitle"});
}

Task<bool> CameraSetup::EnsureAtStartAsync(bool allowInstall) {
  CheckThread("EnsureAtStartAsync");
  if (installer_->AppInstalled()) {
    if (allowInstall && !installTried_ && installer_->InstalledVersion() != CameraInstall::Version) {
      installTried_ = true;
      co_await InstallAsync();
    }
    co_return Usable();
  }
  const std::optional<std::string> version = installer_->InstalledVersion();
  if (!version || IsVersionAtLeastNeeded(version)) co_return true;
  SetNotice(
      "Meeting apps can't see this copy: Pelmorant's camera is too old for it. Start the installed Pelmorant once "
      "to update its camera, or press Try again.");
  co_return false;
}

Task<bool> CameraSetup::RetryAsync() {
  CheckThread("RetryAsync");
  co_return co_await InstallAsync();
}

Task<bool> CameraSetup::InstallAsync() {
  CheckThread("InstallAsync");
  CameraInstallResult result;
  try {
    result = co_await installer_->InstallAsync();
  } catch (const std::exception& error) {
    result = CameraInstallResult::Failed(error.what());
  }
  co_await ResumeOn(ui_);
  const bool usable = Usable();
  std::optional<std::string> notice;
  switch (result.Outcome) {
    case CameraInstallOutcome::Installed:
      break;
    case CameraInstallOutcome::Declined:
      if (!installer_->InstalledVersion()) {
        notice =
            "Meeting apps can't see Pelmorant: its camera is not installed. Installing it needs administrator "
            "rights once.";
      } else if (usable) {
        notice =
            "Pelmorant's camera was not updated, so meeting apps still get the older one. Updating it needs "
            "administrator rights once.";
      } else {
        notice =
            "Meeting apps can't see Pelmorant: its camera is too old for this version and must be updated. "
            "Updating it needs administrator rights once.";
      }
      break;
    case CameraInstallOutcome::Failed:
      notice = "The Pelmorant camera could not be installed: " + result.Error.value_or("") +
               (usable ? "" : " Meeting apps can't see Pelmorant until it is.");
      break;
  }
  SetNotice(std::move(notice));
  co_return result.Outcome == CameraInstallOutcome::Installed;
}

}  // namespace pelmorant
