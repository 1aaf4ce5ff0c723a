#include "viewmodels/addons/AddOns.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "model/core/BindableMembers.h"
#include "model/core/Cancellation.h"
#include "model/core/ExceptionText.h"
#include "model/core/OnceOperation.h"
#include "model/core/OneShotResult.h"
#include "platform/core/PlatformError.h"

// Every awaited task is a named local: g++ 12 may destroy a temporary of a co_await expression
// twice.

namespace pelmorant {
namespace {

// A failure of the file system (a file in use, no access), which stops a removal.
bool IsFileFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::filesystem::filesystem_error&) {
    return true;
  } catch (const PlatformError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// The open prompt: what is still to download, for whom, and the result its requests await.
struct AddOns::Prompt {
  std::vector<AddOn> Missing;
  std::string Feature;
  std::int64_t ExtraBytes = 0;
  OneShotResult<AddOnResult> Completion;
};

// One install running on the pool, which later requests for the same add-on join. Its stop is
// requested by the starting caller's token or by the quit.
struct AddOns::InFlightInstall {
  OnceOperation Operation;
  std::stop_source Stop;
  std::vector<std::unique_ptr<std::stop_callback<std::function<void()>>>> Links;

  void LinkTo(const std::stop_token& token) {
    Links.push_back(std::make_unique<std::stop_callback<std::function<void()>>>(
        token, std::function<void()>([stop = Stop]() mutable { stop.request_stop(); })));
  }
};

AddOns::AddOns(std::vector<AddOn> addOns, std::shared_ptr<IAddOnStore> store,
               std::shared_ptr<IAddOnDownloads> downloads, std::shared_ptr<Dispatcher> ui,
               std::shared_ptr<IExecutor> pool)
    : addOns_(std::move(addOns)),
      store_(std::move(store)),
      downloads_(std::move(downloads)),
      ui_(std::move(ui)),
      pool_(std::move(pool)) {
  std::vector<std::shared_ptr<AddOnRow>> rows;
  for (const AddOn& addOn : addOns_)
    rows.push_back(std::make_shared<AddOnRow>(addOn, store_->Folder(addOn).has_value()));
  rows_->Reset(std::move(rows));
}

AddOns::~AddOns() = default;

const BindMemberList& AddOns::BindableMembers() {
  static const BindMemberList members(BindMembers<AddOns>()
                                          .OneWay("IsPrompting", &AddOns::IsPrompting)
                                          .OneWay("IsDownloading", &AddOns::IsDownloading)
                                          .OneWay("CanDownload", &AddOns::CanDownload)
                                          .OneWay("CanRetry", &AddOns::CanRetry)
                                          .OneWay("PromptText", &AddOns::PromptText)
                                          .OneWay("PromptMessage", &AddOns::PromptMessage)
                                          .OneWay("Message", &AddOns::Message)
                                          .OneWay("ProgressPercent", &AddOns::ProgressPercent)
                                          .OneTime("Rows", &AddOns::Rows)
                                          .Build());
  return members;
}

std::string AddOns::Megabytes(std::int64_t bytes) {
  return std::to_string(std::max<std::int64_t>(1, (bytes + 999'999) / 1'000'000)) + " MB";
}

std::string AddOns::Why(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const AddOnException& error) {
    return error.what();
  } catch (const HttpError& error) {
    if (error.TimedOut()) return "The download server did not answer in time. Try again.";
    return "Could not reach the download server. Check the internet connection, then try again.";
  } catch (...) {
    return "The download did not finish: " + ExceptionMessage(failure) + " Try again.";
  }
}

const AddOn* AddOns::Find(std::string_view id) const {
  const auto found = std::ranges::find(addOns_, id, &AddOn::Id);
  return found == addOns_.end() ? nullptr : &*found;
}

const std::shared_ptr<AddOnRow>& AddOns::Row(const AddOn& addOn) const {
  for (const std::shared_ptr<AddOnRow>& row : rows_->Items()) {
    if (row->AddOn().Id == addOn.Id) return row;
  }
  throw std::out_of_range("addOn");
}

void AddOns::Log(const std::string& line) const {
  if (log_) log_(line);
}

void AddOns::SetLog(LogCallback log) { log_ = std::move(log); }

std::optional<std::string> AddOns::PromptText() const {
  if (!prompt_) return std::nullopt;
  std::int64_t bytes = prompt_->ExtraBytes;
  for (const AddOn& addOn : prompt_->Missing) bytes += addOn.Size();
  return prompt_->Feature + " needs a " + Megabytes(bytes) + " download";
}

void AddOns::NotifyPrompt() { Notify({"IsPrompting", "IsDownloading", "CanDownload", "CanRetry", "PromptText"}); }

void AddOns::SetProgressPercent(std::int64_t bytes, std::int64_t total) {
  Set(progressPercent_, static_cast<std::int32_t>(total > 0 ? bytes * 100 / total : 100), "ProgressPercent");
}

Task<AddOnResult> AddOns::EnsureAsync(std::vector<std::string> ids, std::string feature, std::int64_t extraBytes) {
  CheckThread("EnsureAsync");
  const std::shared_ptr<AddOns> self = shared_from_this();
  std::vector<AddOn> missing;
  for (const std::string& id : ids) {
    const AddOn* addOn = Find(id);
    if (addOn == nullptr) {
      Log("Add-on " + id + " is not in this build's manifest.");
      co_return AddOnResult::Failed;
    }
    if (!store_->Folder(*addOn)) missing.push_back(*addOn);
  }
  if (missing.empty() && extraBytes == 0) co_return AddOnResult::Installed;
  if (!prompt_) {
    prompt_ = std::make_shared<Prompt>(Prompt{std::move(missing), std::move(feature), extraBytes, {}});
    state_ = PromptState::Idle;
    NotifyPrompt();
  } else if (prompt_->Missing != missing || prompt_->ExtraBytes != extraBytes) {
    co_return AddOnResult::Cancelled;
  }
  const OneShotResult<AddOnResult> completion = prompt_->Completion;
  Task<AddOnResult> closed = completion.WaitAsync(*ui_);
  co_return co_await std::move(closed);
}

Task<> AddOns::DownloadAsync() {
  CheckThread("DownloadAsync");
  if (!prompt_ || state_ == PromptState::Downloading) co_return;
  const std::shared_ptr<AddOns> self = shared_from_this();
  const std::shared_ptr<Prompt> prompt = prompt_;
  promptStop_.emplace();
  const std::stop_token token = promptStop_->get_token();
  Set(promptMessage_, std::nullopt, "PromptMessage");
  SetProgressPercent(0, 1);
  state_ = PromptState::Downloading;
  NotifyPrompt();
  std::int64_t total = 0;
  for (const AddOn& addOn : prompt->Missing) total += addOn.Size();
  std::int64_t done = 0;
  std::exception_ptr failure;
  try {
    while (!prompt->Missing.empty()) {
      const AddOn addOn = prompt->Missing.front();
      const std::weak_ptr<AddOns> weak = self;
      ByteProgress progress = [weak, prompt, done, total](std::int64_t bytes) {
        const std::shared_ptr<AddOns> catalogue = weak.lock();
        if (catalogue && catalogue->prompt_ == prompt) catalogue->SetProgressPercent(bytes + done, total);
      };
      Task<> install = InstallAsync(Row(addOn), std::move(progress), token);
      co_await std::move(install);
      prompt->Missing.erase(prompt->Missing.begin());
      done += addOn.Size();
      Notify("PromptText");
    }
  } catch (...) {
    failure = std::current_exception();
  }
  promptStop_.reset();
  if (!failure) {
    ClosePrompt(AddOnResult::Installed);
  } else if (token.stop_requested() || quit_.stop_requested()) {
    ClosePrompt(AddOnResult::Cancelled);
  } else {
    const AddOn& addOn = prompt->Missing.front();
    Log("Add-on " + addOn.Id + " " + addOn.Version + " download failed: " + DescribeException(failure));
    Set(promptMessage_, Why(failure), "PromptMessage");
    state_ = PromptState::Failed;
    NotifyPrompt();
  }
}

void AddOns::Cancel() {
  CheckThread("Cancel");
  if (!prompt_) return;
  if (state_ == PromptState::Downloading) {
    if (promptStop_) promptStop_->request_stop();
    return;
  }
  ClosePrompt(state_ == PromptState::Failed ? AddOnResult::Failed : AddOnResult::Cancelled);
}

void AddOns::ClosePrompt(AddOnResult result) {
  const std::shared_ptr<Prompt> prompt = std::exchange(prompt_, nullptr);
  Set(promptMessage_, std::nullopt, "PromptMessage");
  state_ = PromptState::Idle;
  NotifyPrompt();
  prompt->Completion.Complete(result);
}

Task<> AddOns::InstallAsync(std::shared_ptr<AddOnRow> row, ByteProgress progress, std::stop_token token) {
  CheckThread("InstallAsync");
  const std::shared_ptr<AddOns> self = shared_from_this();
  const AddOn addOn = row->AddOn();
  std::shared_ptr<InFlightInstall> running;
  {
    MutexLock lock(mutex_);
    if (const auto found = inFlight_.find(addOn.Id); found != inFlight_.end()) running = found->second;
  }
  if (running) {
    std::exception_ptr failure;
    try {
      Task<> joined = running->Operation.WaitAsync(*ui_, token);
      co_await std::move(joined);
    } catch (...) {
      failure = std::current_exception();
    }
    if (token.stop_requested()) throw OperationCanceled();
    // The other install's failure is this one's too, unless the add-on is there all the same.
    if (store_->Folder(addOn)) {
      row->SetIsInstalled(true);
      co_return;
    }
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  const std::shared_ptr<InFlightInstall> install = StartInstall(addOn, std::move(progress), token);
  std::exception_ptr failure;
  try {
    Task<> installed = install->Operation.WaitAsync(*ui_);
    co_await std::move(installed);
  } catch (...) {
    failure = std::current_exception();
  }
  Forget(addOn.Id, install);
  if (failure) std::rethrow_exception(failure);
  Log("Add-on " + addOn.Id + " " + addOn.Version + " installed.");
  row->SetIsInstalled(true);
}

std::shared_ptr<AddOns::InFlightInstall> AddOns::StartInstall(const AddOn& addOn, ByteProgress progress,
                                                              std::stop_token token) {
  auto install = std::make_shared<InFlightInstall>();
  install->LinkTo(token);
  install->LinkTo(quit_.get_token());
  {
    MutexLock lock(mutex_);
    inFlight_[addOn.Id] = install;
  }
  // Each report reaches `progress` on the UI thread, in order, before the install's end does.
  ByteProgress posted = [ui = ui_, progress = std::move(progress)](std::int64_t bytes) {
    if (progress) ui->Post([progress, bytes] { progress(bytes); });
  };
  install->Operation.Start(*pool_, [install, store = store_, downloads = downloads_, addOn, posted] {
    store->Install(addOn, *downloads, posted, install->Stop.get_token());
  });
  return install;
}

void AddOns::Forget(const std::string& id, const std::shared_ptr<InFlightInstall>& install) {
  MutexLock lock(mutex_);
  if (const auto found = inFlight_.find(id); found != inFlight_.end() && found->second == install) {
    inFlight_.erase(found);
  }
}

Task<std::vector<std::string>> AddOns::UpdateInstalledAsync() {
  CheckThread("UpdateInstalledAsync");
  const std::shared_ptr<AddOns> self = shared_from_this();
  std::vector<std::string> updated;
  for (const AddOn& addOn : addOns_) {
    if (!store_->HasOtherVersion(addOn)) continue;
    std::exception_ptr failure;
    try {
      Task<> update = InstallAsync(Row(addOn), nullptr, {});
      co_await std::move(update);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      Log("Add-on " + addOn.Id + " " + addOn.Version + " update failed: " + DescribeException(failure));
    } else {
      updated.push_back(addOn.Id);
    }
  }
  co_return updated;
}

void AddOns::Remove(const AddOnRow& row) {
  CheckThread("Remove");
  const AddOn& addOn = row.AddOn();
  Set(message_, std::nullopt, "Message");
  try {
    store_->Remove(addOn);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (!IsFileFailure(failure)) throw;
    Log("Add-on " + addOn.Id + " not removed: " + DescribeException(failure));
    Set(message_,
        "Could not remove " + addOn.Name + ": it is in use. Restart Pelmorant, then remove it before using it.",
        "Message");
    return;
  }
  Row(addOn)->SetIsInstalled(false);
  Log("Add-on " + addOn.Id + " removed.");
}

Task<> AddOns::StopAsync() {
  CheckThread("StopAsync");
  const std::shared_ptr<AddOns> self = shared_from_this();
  quit_.request_stop();
  std::vector<std::shared_ptr<InFlightInstall>> running;
  {
    MutexLock lock(mutex_);
    for (const auto& [id, install] : inFlight_) running.push_back(install);
  }
  for (const std::shared_ptr<InFlightInstall>& install : running) {
    try {
      Task<> ended = install->Operation.WaitAsync(*ui_);
      co_await std::move(ended);
    } catch (...) {
      // Its failure went to whoever started it.
    }
  }
}

}  // namespace pelmorant
