#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/AsyncEvent.h"
#include "model/core/Observable.h"
#include "model/core/ObservableList.h"
#include "model/core/Task.h"
#include "viewmodels/addons/AddOnChoice.h"
#include "viewmodels/addons/AddOns.h"

namespace pelmorant {

class BindMemberList;

// The first-start panel that offers every add-on in one go: a check box per add-on (choosing
// one chooses what it needs), the total size, Download or Try again, and Skip or Continue.
// Finishing it records "addOnsChosen" in "app.json" unless the program quits meanwhile. UI
// thread; hold it by shared_ptr.
class AddOnChooser final : public Observable, public std::enable_shared_from_this<AddOnChooser> {
  struct Passkey {};

 public:
  using ChoiceList = ObservableList<std::shared_ptr<AddOnChoice>>;

  static std::shared_ptr<AddOnChooser> Create(std::shared_ptr<AddOns> addOns, std::filesystem::path dataFolder);
  AddOnChooser(Passkey, std::shared_ptr<AddOns> addOns, std::filesystem::path dataFolder);

  static const BindMemberList& BindableMembers();

  // Whether to show the chooser at start: the preferences read (a missing file reads as the
  // defaults), the chooser not yet seen, and some add-on not installed.
  static bool IsNeeded(const std::filesystem::path& dataFolder, const AddOns& addOns);
  // The ids of the add-ons `id` cannot work without.
  static const std::vector<std::string>& Needs(std::string_view id);

  const std::shared_ptr<ChoiceList>& Choices() const { return choices_; }
  std::string TotalText() const;
  bool CanChange() const { return !isDownloading_; }
  bool CanDownload() const;
  std::string DownloadText() const;
  std::string SkipText() const { return downloaded_ ? "Continue" : "Skip"; }
  const std::optional<std::string>& Message() const { return message_; }
  std::int32_t ProgressPercent() const { return progressPercent_; }
  bool IsDownloading() const { return isDownloading_; }

  // Download and Try again: installs the chosen add-ons, the needed ones first.
  Task<> DownloadAsync();
  // The panel's Cancel: stops the running download.
  void Cancel();
  // Closing the window: stops a download and finishes, recorded as seen.
  void Dismiss();
  // Quitting: stops a download and finishes without recording.
  void Abandon();
  // Skip and Continue (with `record` true); ignored once finished.
  void Finish(bool record);
  bool IsFinished() const { return finished_->IsSet(); }
  // Completes on the UI thread once the chooser has finished.
  Task<> FinishedAsync();

 private:
  void MarkNeeded();
  void OnChoiceChanged();
  void SetIsDownloading(bool downloading);
  std::vector<std::shared_ptr<AddOnChoice>> ToDownload() const;
  const std::shared_ptr<AddOnChoice>* ChoiceOf(std::string_view id) const;

  const std::shared_ptr<AddOns> addOns_;
  const std::filesystem::path dataFolder_;
  const std::shared_ptr<ChoiceList> choices_ = std::make_shared<ChoiceList>();
  const std::shared_ptr<AsyncEvent> finished_ = std::make_shared<AsyncEvent>();
  std::optional<std::stop_source> stop_;
  std::optional<std::string> message_;
  std::int32_t progressPercent_ = 0;
  bool isDownloading_ = false;
  bool downloaded_ = false;
};

}  // namespace pelmorant
