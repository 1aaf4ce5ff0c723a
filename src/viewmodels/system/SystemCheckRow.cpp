/*
 * Presents one feature's verdict together with the download and removal of its model. The texts
 * and flags are computed on each read from the stored verdict, control, installed flag and stop
 * source, so a method that changes one of those must afterwards raise the names derived from it.
 * The stop source doubles as the busy flag: it exists exactly while a download runs. Without a
 * control, download, removal and refresh return at once; with one, both actions end in a refresh
 * that reads the real state again.
 */
#include "viewmodels/system/SystemCheckRow.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "model/core/BindableMembers.h"
#include "model/core/Cancellation.h"
#include "model/core/ExceptionText.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {

SystemCheckRow::SystemCheckRow(SystemVerdict verdict) : verdict_(std::move(verdict)) {}

// Feature, the names built from it and IsOptional bind once because Refresh replaces only the
// level and the note. Level is bound under the name "Support", so that is the name to raise for
// it.
const BindMemberList& SystemCheckRow::BindableMembers() {
  static const BindMemberList members(BindMembers<SystemCheckRow>()
                                          .OneTime("Feature", &SystemCheckRow::Feature)
                                          .OneWay("Support", &SystemCheckRow::Level)
                                          .OneWay("Note", &SystemCheckRow::Note)
                                          .OneWay("SupportText", &SystemCheckRow::SupportText)
                                          .OneTime("IsOptional", &SystemCheckRow::IsOptional)
                                          .OneWay("IsDownloadable", &SystemCheckRow::IsDownloadable)
                                          .OneWay("IsInstalled", &SystemCheckRow::IsInstalled)
                                          .OneWay("IsBusy", &SystemCheckRow::IsBusy)
                                          .OneWay("ProgressPercent", &SystemCheckRow::ProgressPercent)
                                          .OneWay("Message", &SystemCheckRow::Message)
                                          .OneWay("StatusText", &SystemCheckRow::StatusText)
                                          .OneWay("CanDownload", &SystemCheckRow::CanDownload)
                                          .OneWay("CanRemove", &SystemCheckRow::CanRemove)
                                          .OneTime("DownloadName", &SystemCheckRow::DownloadName)
                                          .OneTime("RemoveName", &SystemCheckRow::RemoveName)
                                          .OneTime("CancelName", &SystemCheckRow::CancelName)
                                          .OneWay("AutomationName", &SystemCheckRow::AutomationName)
                                          .Build());
  return members;
}

std::string SystemCheckRow::SupportText() const {
  switch (verdict_.Level) {
    case Support::Yes:
      return "Runs";
    case Support::Limited:
      return "Limited";
    case Support::No:
      return "Can't run";
  }
  // Reached only by a value outside the three enumerators.
  return "Can't run";
}

std::string SystemCheckRow::StatusText() const {
  if (!control_) return "";
  if (IsBusy()) return "Downloading " + std::to_string(progressPercent_) + "%";
  return installed_ ? "Installed" : "Not installed";
}

std::string SystemCheckRow::AutomationName() const { return Feature() + ", " + SupportText() + ", " + Note(); }

void SystemCheckRow::SetControl(std::shared_ptr<const ModelControl> control) {
  CheckThread("Control");
  control_ = std::move(control);
  // A null control detaches the model and also clears the installed flag.
  installed_ = control_ && control_->IsInstalled();
  NotifyState();
}

void SystemCheckRow::NotifyState() {
  Notify({"IsDownloadable", "IsInstalled", "StatusText", "IsBusy", "CanDownload", "CanRemove"});
}

void SystemCheckRow::Refresh() {
  CheckThread("Refresh");
  if (!control_) return;
  installed_ = control_->IsInstalled();
  // Without a fresh verdict the old level and note stay.
  if (const std::optional<SystemVerdict> fresh = control_->Verdict()) {
    if (fresh->Level != verdict_.Level) {
      verdict_.Level = fresh->Level;
      Notify({"Support", "SupportText", "AutomationName"});
    }
    if (fresh->Note != verdict_.Note) {
      verdict_.Note = fresh->Note;
      Notify({"Note", "AutomationName"});
    }
  }
  NotifyState();
}

// Cuts to whole percents: 0.426 gives 42, and 1.2 is held at 100.
void SystemCheckRow::SetProgress(double fraction) {
  const double percent = std::clamp(fraction * 100.0, 0.0, 100.0);
  if (Set(progressPercent_, static_cast<std::int32_t>(percent), "ProgressPercent")) Notify("StatusText");
}

Task<> SystemCheckRow::DownloadAsync(Dispatcher& ui) {
  CheckThread("DownloadAsync");
  if (!control_ || IsBusy() || installed_) co_return;
  // Keeps the row alive across the suspension; the copied control likewise survives a SetControl
  // made meanwhile.
  const std::shared_ptr<SystemCheckRow> self = shared_from_this();
  const std::shared_ptr<const ModelControl> control = control_;
  Set(message_, std::optional<std::string>(), "Message");
  progressPercent_ = 0;
  Notify({"ProgressPercent", "StatusText"});
  // From here IsBusy is true, which turns away a second download or a removal. The percentage was
  // reset first, so the status starts at "Downloading 0%".
  cancel_.emplace();
  NotifyState();
  const std::weak_ptr<SystemCheckRow> weak = self;
  const DownloadProgress progress = [weak, &ui](double fraction) {
    // Progress still queued when the download ends is dropped by the busy check.
    ui.Post([weak, fraction] {
      if (const std::shared_ptr<SystemCheckRow> row = weak.lock(); row && row->IsBusy()) row->SetProgress(fraction);
    });
  };
  std::optional<std::string> message;
  try {
    message = co_await control->Download(progress, cancel_->get_token());
  } catch (const OperationCanceled&) {
    // A cancelled download ends quietly.
  } catch (...) {
    message = "The download did not finish: " + ExceptionMessage(std::current_exception()) + " Try again.";
  }
  // The row's fields belong to the UI thread, wherever the download ended.
  co_await ResumeOn(ui);
  if (message) Set(message_, message, "Message");
  // Must precede the notifications, or the readers would still see a busy row.
  cancel_.reset();
  NotifyState();
  Refresh();
}

void SystemCheckRow::Cancel() {
  CheckThread("Cancel");
  // Only asks: the row stays busy until DownloadAsync resumes and clears the stop source.
  if (cancel_) cancel_->request_stop();
}

void SystemCheckRow::RemoveModel() {
  CheckThread("RemoveModel");
  if (!control_ || IsBusy()) return;
  Set(message_, std::optional<std::string>(), "Message");
  std::optional<std::string> message;
  try {
    message = control_->Remove();
  } catch (const PlatformError& error) {
    message = "Could not remove " + Feature() + ": " + SystemMessage(error.Code());
  } catch (const std::filesystem::filesystem_error& error) {
    message = "Could not remove " + Feature() + ": " + error.code().message();
  }
  if (message) Set(message_, message, "Message");
  // Runs after a reported problem too, so the row shows what is really installed.
  Refresh();
}

}  // namespace pelmorant
