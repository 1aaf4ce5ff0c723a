#include "viewmodels/addons/AddOnChooser.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "model/core/BindableMembers.h"
#include "model/core/ExceptionText.h"
#include "viewmodels/preferences/AppPreferences.h"

namespace pelmorant {
namespace {

// "A", "A and B", "A, B and C".
std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? " and " : ", ";
    joined += names[i];
  }
  return joined;
}

}  // namespace

std::shared_ptr<AddOnChooser> AddOnChooser::Create(std::shared_ptr<AddOns> addOns, std::filesystem::path dataFolder) {
  auto chooser = std::make_shared<AddOnChooser>(Passkey{}, std::move(addOns), std::move(dataFolder));
  const std::weak_ptr<AddOnChooser> weak = chooser;
  std::vector<std::shared_ptr<AddOnChoice>> choices;
  for (const std::shared_ptr<AddOnRow>& row : chooser->addOns_->Rows()->Items()) {
    choices.push_back(std::make_shared<AddOnChoice>(row, [weak] {
      if (const std::shared_ptr<AddOnChooser> self = weak.lock()) self->OnChoiceChanged();
    }));
  }
  chooser->choices_->Reset(std::move(choices));
  chooser->MarkNeeded();
  return chooser;
}

AddOnChooser::AddOnChooser(Passkey, std::shared_ptr<AddOns> addOns, std::filesystem::path dataFolder)
    : addOns_(std::move(addOns)), dataFolder_(std::move(dataFolder)) {}

const BindMemberList& AddOnChooser::BindableMembers() {
  static const BindMemberList members(BindMembers<AddOnChooser>()
                                          .OneTime("Choices", &AddOnChooser::Choices)
                                          .OneWay("TotalText", &AddOnChooser::TotalText)
                                          .OneWay("CanChange", &AddOnChooser::CanChange)
                                          .OneWay("CanDownload", &AddOnChooser::CanDownload)
                                          .OneWay("DownloadText", &AddOnChooser::DownloadText)
                                          .OneWay("SkipText", &AddOnChooser::SkipText)
                                          .OneWay("Message", &AddOnChooser::Message)
                                          .OneWay("ProgressPercent", &AddOnChooser::ProgressPercent)
                                          .OneWay("IsDownloading", &AddOnChooser::IsDownloading)
                                          .Build());
  return members;
}

bool AddOnChooser::IsNeeded(const std::filesystem::path& dataFolder, const AddOns& addOns) {
  const Result<AppPreferences> preferences = AppPreferences::TryLoad(dataFolder);
  if (!preferences.Ok() || preferences.Value().AddOnsChosen) return false;
  return std::ranges::any_of(addOns.Rows()->Items(), [](const auto& row) { return !row->IsInstalled(); });
}

const std::vector<std::string>& AddOnChooser::Needs(std::string_view id) {
  // Face tracking runs on the AI runtime: "face" needs the rest of the face-tracking list.
  static const std::vector<std::string> kFaceTracking = {"ai", "face"};
  static const std::map<std::string, std::vector<std::string>, std::less<>> kNeeds = [] {
    std::map<std::string, std::vector<std::string>, std::less<>> needs;
    for (const std::string& id : kFaceTracking) {
      if (id != "face") needs["face"].push_back(id);
    }
    return needs;
  }();
  static const std::vector<std::string> kNothing;
  const auto found = kNeeds.find(id);
  return found == kNeeds.end() ? kNothing : found->second;
}

const std::shared_ptr<AddOnChoice>* AddOnChooser::ChoiceOf(std::string_view id) const {
  for (const std::shared_ptr<AddOnChoice>& choice : choices_->Items()) {
    if (choice->Row()->AddOn().Id == id) return &choice;
  }
  return nullptr;
}

std::string AddOnChooser::TotalText() const {
  std::int64_t bytes = 0;
  for (const std::shared_ptr<AddOnChoice>& choice : choices_->Items()) {
    if (choice->IsChosen() && !choice->Row()->IsInstalled()) bytes += choice->Row()->AddOn().Size();
  }
  return bytes <= 0 ? "Total: 0 MB" : "Total: " + AddOns::Megabytes(bytes);
}

bool AddOnChooser::CanDownload() const { return !isDownloading_ && !ToDownload().empty(); }

std::string AddOnChooser::DownloadText() const {
  const bool failed = std::ranges::any_of(choices_->Items(), [](const auto& choice) { return choice->HasFailed(); });
  return failed ? "Try again" : "Download";
}

std::vector<std::shared_ptr<AddOnChoice>> AddOnChooser::ToDownload() const {
  std::vector<std::shared_ptr<AddOnChoice>> list;
  for (const std::shared_ptr<AddOnChoice>& choice : choices_->Items()) {
    if (choice->IsChosen() && !choice->Row()->IsInstalled()) list.push_back(choice);
  }
  // What another choice needs comes first; otherwise manifest order.
  std::ranges::stable_partition(list, [](const auto& choice) { return !choice->CanChoose(); });
  return list;
}

void AddOnChooser::MarkNeeded() {
  for (const std::shared_ptr<AddOnChoice>& choice : choices_->Items()) {
    const std::string& id = choice->Row()->AddOn().Id;
    std::optional<std::string> neededBy;
    for (const std::shared_ptr<AddOnChoice>& other : choices_->Items()) {
      if (other == choice || !other->IsChosen()) continue;
      if (std::ranges::find(Needs(other->Row()->AddOn().Id), id) != Needs(other->Row()->AddOn().Id).end()) {
        neededBy = other->Row()->Name();
        break;
      }
    }
    if (choice->SetNeededBy(std::move(neededBy))) choice->Refresh();
  }
}

void AddOnChooser::OnChoiceChanged() {
  MarkNeeded();
  Notify({"TotalText", "CanDownload", "DownloadText", "SkipText"});
}

void AddOnChooser::SetIsDownloading(bool downloading) {
  const bool changed = downloading != isDownloading_;
  isDownloading_ = downloading;
  Notify("IsDownloading");
  if (changed) Notify({"CanChange", "CanDownload"});
}

Task<> AddOnChooser::DownloadAsync() {
  CheckThread("DownloadAsync");
  if (isDownloading_) co_return;
  const std::vector<std::shared_ptr<AddOnChoice>> list = ToDownload();
  if (list.empty()) co_return;
  const std::shared_ptr<AddOnChooser> self = shared_from_this();
  stop_.emplace();
  const std::stop_token token = stop_->get_token();
  Set(message_, std::nullopt, "Message");
  Set(progressPercent_, 0, "ProgressPercent");
  SetIsDownloading(true);
  std::int64_t total = 0;
  for (const std::shared_ptr<AddOnChoice>& choice : list) total += choice->Row()->AddOn().Size();
  std::int64_t done = 0;
  std::vector<std::string> failed;
  bool stopped = false;
  for (const std::shared_ptr<AddOnChoice>& choice : list) {
    const AddOn& addOn = choice->Row()->AddOn();
    choice->SetFailure(std::nullopt);
    const auto missingNeed = std::ranges::find_if(Needs(addOn.Id), [&](const std::string& id) {
      const AddOn* needed = addOns_->Find(id);
      return needed != nullptr && !addOns_->Row(*needed)->IsInstalled();
    });
    if (missingNeed != Needs(addOn.Id).end()) {
      choice->SetFailure("Not downloaded: it needs " + addOns_->Find(*missingNeed)->Name + ", which did not download.");
      failed.push_back(addOn.Name);
      continue;
    }
    const std::weak_ptr<AddOnChooser> weak = self;
    ByteProgress progress = [weak, done, total](std::int64_t bytes) {
      const std::shared_ptr<AddOnChooser> chooser = weak.lock();
      if (!chooser || !chooser->isDownloading_) return;
      chooser->Set(chooser->progressPercent_, static_cast<std::int32_t>(total > 0 ? (bytes + done) * 100 / total : 100),
                   "ProgressPercent");
    };
    std::exception_ptr failure;
    try {
      // A named task: g++ 12 may destroy a temporary of a co_await expression twice.
      Task<> install = addOns_->InstallAsync(choice->Row(), std::move(progress), token);
      co_await std::move(install);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && token.stop_requested()) {
      stopped = true;
      break;
    }
    if (failure) {
      addOns_->Log("Add-on " + addOn.Id + " download failed: " + DescribeException(failure));
      choice->SetFailure(AddOns::Why(failure));
      failed.push_back(addOn.Name);
    } else {
      choice->Refresh();
      done += addOn.Size();
    }
  }
  stop_.reset();
  downloaded_ = true;
  SetIsDownloading(false);
  if (stopped) {
    Set(message_,
        std::string("Download stopped. Download again, or skip: each add-on downloads when you first use it."),
        "Message");
  } else if (!failed.empty()) {
    Set(message_,
        "Could not download " + JoinedNames(failed) + ". Try again, or continue: each downloads when you first use it.",
        "Message");
  } else {
    Finish(true);
  }
  OnChoiceChanged();
}

void AddOnChooser::Cancel() {
  CheckThread("Cancel");
  if (stop_) stop_->request_stop();
}

void AddOnChooser::Dismiss() {
  Cancel();
  Finish(true);
}

void AddOnChooser::Abandon() {
  Cancel();
  Finish(false);
}

void AddOnChooser::Finish(bool record) {
  CheckThread("Finish");
  if (finished_->IsSet()) return;
  if (record) {
    const Result<AppPreferences> loaded = AppPreferences::TryLoad(dataFolder_);
    std::optional<std::string> error = loaded.Error();
    if (loaded.Ok()) {
      AppPreferences seen = loaded.Value();
      seen.AddOnsChosen = true;
      error = seen.Save(dataFolder_).Error();
    }
    if (error) addOns_->Log("Add-on chooser not recorded as seen: " + *error);
  }
  finished_->Set();
}

Task<> AddOnChooser::FinishedAsync() {
  const std::shared_ptr<AsyncEvent> finished = finished_;
  auto ended = finished->WaitAsync(addOns_->Ui());
  co_await ended;
}

}  // namespace pelmorant
