#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "model/addons/AddOn.h"
#include "model/addons/AddOnResult.h"
#include "model/addons/IAddOnDownloads.h"
#include "model/addons/IAddOnStore.h"
#include "model/core/Executor.h"
#include "model/core/Mutex.h"
#include "model/core/Observable.h"
#include "model/core/ObservableList.h"
#include "model/core/Task.h"
#include "viewmodels/addons/AddOnRow.h"

namespace pelmorant {

class BindMemberList;

// The add-on catalogue and the download prompt a feature opens when it needs add-ons. Lives on
// the UI thread (`ui`'s), where its awaits resume; installs run on `pool` as blocking store
// work, their progress posted back to the UI thread. Two requests for one add-on share one
// install. Hold it by shared_ptr: work in flight keeps it alive.
class AddOns final : public Observable, public std::enable_shared_from_this<AddOns> {
 public:
  using LogCallback = std::function<void(const std::string&)>;
  using RowList = ObservableList<std::shared_ptr<AddOnRow>>;

  // `addOns` in manifest order; the rows read from the store whether each is installed.
  AddOns(std::vector<AddOn> addOns, std::shared_ptr<IAddOnStore> store, std::shared_ptr<IAddOnDownloads> downloads,
         std::shared_ptr<Dispatcher> ui, std::shared_ptr<IExecutor> pool);
  ~AddOns() override;

  static const BindMemberList& BindableMembers();

  // (bytes + 999,999) / 1,000,000, at least 1, + " MB".
  static std::string Megabytes(std::int64_t bytes);
  // The user's sentence for a failed download or install.
  static std::string Why(const std::exception_ptr& failure);

  // The manifest's add-on with that id (exact comparison), or null.
  const AddOn* Find(std::string_view id) const;
  // The row of a manifest add-on; throws std::out_of_range for another.
  const std::shared_ptr<AddOnRow>& Row(const AddOn& addOn) const;
  const std::shared_ptr<RowList>& Rows() const { return rows_; }
  IAddOnStore& Store() const { return *store_; }
  // The UI thread's dispatcher, where the catalogue's awaits resume.
  Dispatcher& Ui() const { return *ui_; }

  // Writes one line to the log the shell sets (nothing until it does).
  void Log(const std::string& line) const;
  void SetLog(LogCallback log);

  // Makes sure the add-ons `ids` are installed for `feature` (the prompt's title), which will
  // download `extraBytes` more itself: Installed at once when nothing is missing, else through
  // the prompt, whose end it gives. The same request joins an open prompt; another one gets
  // Cancelled and leaves it alone. An id the manifest lacks is Failed.
  Task<AddOnResult> EnsureAsync(std::vector<std::string> ids, std::string feature, std::int64_t extraBytes);
  // The prompt's Download and Try again: installs what is missing, in order.
  Task<> DownloadAsync();
  // The prompt's Cancel and Close: stops a download, or closes the prompt.
  void Cancel();
  // Installs the row's add-on, or joins the install of it already running; `progress` (bytes
  // of this add-on) runs on the UI thread. Throws what stopped it.
  Task<> InstallAsync(std::shared_ptr<AddOnRow> row, ByteProgress progress, std::stop_token token);
  // Installs the manifest's version of each add-on of which another version is installed; the
  // ids of those updated.
  Task<std::vector<std::string>> UpdateInstalledAsync();
  // The Settings page's Remove; an add-on in use stays, with Message saying so.
  void Remove(const AddOnRow& row);
  // At quit: stops every install and completes once none runs.
  Task<> StopAsync();

  bool IsPrompting() const { return prompt_ != nullptr; }
  bool IsDownloading() const { return prompt_ && state_ == PromptState::Downloading; }
  bool CanDownload() const { return prompt_ && state_ == PromptState::Idle; }
  bool CanRetry() const { return prompt_ && state_ == PromptState::Failed; }
  // "<feature> needs a <size> download" while a prompt is open.
  std::optional<std::string> PromptText() const;
  const std::optional<std::string>& PromptMessage() const { return promptMessage_; }
  const std::optional<std::string>& Message() const { return message_; }
  std::int32_t ProgressPercent() const { return progressPercent_; }

 private:
  enum class PromptState { Idle, Downloading, Failed };
  struct Prompt;
  struct InFlightInstall;

  void ClosePrompt(AddOnResult result);
  void NotifyPrompt();
  void SetProgressPercent(std::int64_t bytes, std::int64_t total);
  std::shared_ptr<InFlightInstall> StartInstall(const AddOn& addOn, ByteProgress progress, std::stop_token token);
  void Forget(const std::string& id, const std::shared_ptr<InFlightInstall>& install);

  const std::vector<AddOn> addOns_;
  const std::shared_ptr<IAddOnStore> store_;
  const std::shared_ptr<IAddOnDownloads> downloads_;
  const std::shared_ptr<Dispatcher> ui_;
  const std::shared_ptr<IExecutor> pool_;
  const std::shared_ptr<RowList> rows_ = std::make_shared<RowList>();
  LogCallback log_;

  std::shared_ptr<Prompt> prompt_;
  PromptState state_ = PromptState::Idle;
  std::optional<std::stop_source> promptStop_;
  std::optional<std::string> promptMessage_;
  std::optional<std::string> message_;
  std::int32_t progressPercent_ = 0;
  // Requested at quit; every install is linked to it.
  std::stop_source quit_;

  mutable Mutex mutex_;
  std::map<std::string, std::shared_ptr<InFlightInstall>> inFlight_ GUARDED_BY(mutex_);
};

}  // namespace pelmorant
