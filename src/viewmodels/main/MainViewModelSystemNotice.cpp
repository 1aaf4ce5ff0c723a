// The system check in the main view model: its rows, the notice naming what does not run fully,
// and its dismissal, which lasts until another set of rows is limited.
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/shell/PlatformText.h"
#include "viewmodels/system/SystemCheck.h"
#include "viewmodels/system/SystemCheckRow.h"

namespace pelmorant {

void MainViewModel::SetSystemRows(std::vector<std::shared_ptr<SystemCheckRow>> rows) {
  CheckThread("SetSystemRows");
  systemRows_ = std::move(rows);
}

const std::vector<std::shared_ptr<SystemCheckRow>>& MainViewModel::SystemRows() const {
  CheckThread("SystemRows");
  return systemRows_;
}

std::string MainViewModel::SystemCheckCaption() const {
  return "What this " + PlatformText::Computer() + " can run, checked each time Pelmorant starts.";
}

std::optional<std::string> MainViewModel::SystemNotice() const {
  CheckThread("SystemNotice");
  if (systemNoticeDismissed_) return std::nullopt;
  std::optional<std::string> notice = SystemCheck::Notice(systemRows_);
  if (notice && preferences_ && preferences_->SystemNoticeSeen == notice) return std::nullopt;
  return notice;
}

bool MainViewModel::HasSystemNotice() const { return SystemNotice().has_value(); }

void MainViewModel::DismissSystemNotice() {
  CheckThread("DismissSystemNotice");
  std::optional<std::string> notice = SystemNotice();
  if (!notice) return;
  systemNoticeDismissed_ = true;
  SavePreference(&AppPreferences::SystemNoticeSeen, std::move(notice));
  Notify({"SystemNotice", "HasSystemNotice"});
}

void MainViewModel::RefreshSystemRows() {
  CheckThread("RefreshSystemRows");
  for (const std::shared_ptr<SystemCheckRow>& row : systemRows_) row->Refresh();
}

}  // namespace pelmorant
