#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "model/core/Executor.h"
#include "model/core/Observable.h"
#include "model/core/Task.h"
#include "viewmodels/system/ModelControl.h"
#include "viewmodels/system/SystemFacts.h"

namespace pelmorant {

class BindMemberList;

// One feature's row of the system check, with the download and removal of its model when a
// control is attached. Lives on the UI thread; held by shared_ptr so that a download's progress
// arriving after the row is gone finds nothing.
class SystemCheckRow : public Observable, public std::enable_shared_from_this<SystemCheckRow> {
 public:
  explicit SystemCheckRow(SystemVerdict verdict);

  static const BindMemberList& BindableMembers();

  const std::string& Feature() const { return verdict_.Feature; }
  Support Level() const { return verdict_.Level; }
  const std::string& Note() const { return verdict_.Note; }
  bool IsOptional() const { return verdict_.IsOptional; }
  // "Runs", "Limited" or "Can't run".
  std::string SupportText() const;

  const std::shared_ptr<const ModelControl>& Control() const { return control_; }
  // Attaches the model's control, reads whether the model is installed and raises the state.
  void SetControl(std::shared_ptr<const ModelControl> control);
  bool IsDownloadable() const { return control_ != nullptr; }
  bool IsInstalled() const { return installed_; }
  bool IsBusy() const { return cancel_.has_value(); }
  std::int32_t ProgressPercent() const { return progressPercent_; }
  // The last download or removal problem.
  const std::optional<std::string>& Message() const { return message_; }

  std::string StatusText() const;
  bool CanDownload() const { return control_ && !installed_ && !IsBusy(); }
  bool CanRemove() const { return control_ && installed_ && !IsBusy(); }
  std::string DownloadName() const { return "Download " + Feature(); }
  std::string RemoveName() const { return "Remove " + Feature(); }
  std::string CancelName() const { return "Cancel the download of " + Feature(); }
  std::string AutomationName() const;

  // Downloads the model with progress, posted to `ui`; nothing without a control, while a
  // download runs or once installed. Cancel() ends it without a message.
  Task<> DownloadAsync(Dispatcher& ui);
  // Signals the running download's cancellation; nothing when none runs.
  void Cancel();
  // Removes the model; a problem stays in Message.
  void RemoveModel();
  // Reads the installed state and a fresh verdict through the control.
  void Refresh();

 private:
  void SetProgress(double fraction);
  void NotifyState();

  SystemVerdict verdict_;
  std::shared_ptr<const ModelControl> control_;
  bool installed_ = false;
  std::int32_t progressPercent_ = 0;
  std::optional<std::string> message_;
  std::optional<std::stop_source> cancel_;
};

}  // namespace pelmorant
