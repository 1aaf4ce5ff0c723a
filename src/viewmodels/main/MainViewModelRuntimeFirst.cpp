/*
 * Puts the runtime add-on ahead of a model download. DownloadAsync has the main view model ask for
 * the add-on and the model's bytes together, checks that the add-on's folder is there, and only
 * then passes the download to the wrapped service. Sizes and loading go straight through. Refusals
 * come back as failed results.
 */
#include "viewmodels/main/MainViewModelRuntimeFirst.h"

#include <string>
#include <utility>
#include <vector>

#include "viewmodels/addons/AddOns.h"

namespace pelmorant {
namespace {

constexpr const char* kRuntimeAddOn = "ai";

std::string ToolName(PhotoAiTool tool) { return tool == PhotoAiTool::RemoveArea ? "Remove area" : "Remove background"; }

}  // namespace

MainViewModel::RuntimeFirst::RuntimeFirst(std::shared_ptr<IPhotoAi> wrapped, std::weak_ptr<MainViewModel> owner)
    : wrapped_(std::move(wrapped)), owner_(std::move(owner)) {}

std::int64_t MainViewModel::RuntimeFirst::DownloadSize(PhotoAiTool tool) { return wrapped_->DownloadSize(tool); }

Task<Result<std::filesystem::path>> MainViewModel::RuntimeFirst::DownloadAsync(PhotoAiTool tool,
                                                                               std::function<void(double)> progress) {
  using Outcome = Result<std::filesystem::path>;
  // Both are held as locals because the coroutine may outlive this object while it waits. No
  // member is read after the first co_await.
  const std::shared_ptr<IPhotoAi> wrapped = wrapped_;
  const std::shared_ptr<MainViewModel> owner = owner_.lock();
  if (!owner) co_return Outcome::Fail(kUnavailable);
  const std::string name = ToolName(tool);
  // Stops before any prompt when the add-on list has no runtime to offer.
  if (owner->addOns_ && !owner->addOns_->Find(kRuntimeAddOn)) co_return Outcome::Fail(kUnavailable);
  const std::int64_t size = wrapped->DownloadSize(tool);
  // A reason is given so that a missing runtime add-on is asked for, not only the model's bytes.
  Task<bool> ensuring = owner->EnsureAiAsync(name + " needs the AI add-on.", name, {kRuntimeAddOn}, size);
  if (!co_await std::move(ensuring)) co_return Outcome::Fail(name + " needs its download first. Retry to download it.");
  const std::shared_ptr<pelmorant::AddOns> addOns = owner->addOns_;
  const AddOn* runtime = addOns ? addOns->Find(kRuntimeAddOn) : nullptr;
  // Agreeing to the prompt is not proof enough, so the installed folder is looked up again after
  // the wait.
  if (!runtime || !addOns->Store().Folder(*runtime)) co_return Outcome::Fail(kUnavailable);
  co_return co_await wrapped->DownloadAsync(tool, std::move(progress));
}

Task<std::unique_ptr<IPhotoRemover>> MainViewModel::RuntimeFirst::LoadAsync(PhotoAiTool tool,
                                                                            std::filesystem::path model) {
  return wrapped_->LoadAsync(tool, std::move(model));
}

}  // namespace pelmorant
