// The core of the photo view model: its state, the strip and the work it keeps track of.
#include <algorithm>

#include "model/core/ExceptionText.h"
#include "model/photo/PhotoDragFile.h"
#include "platform/text/CaseFolding.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

// The methods rely on shared_from_this and weak_from_this, so the object has to be owned by a
// shared_ptr. Create makes it that way, and the Passkey argument lets make_shared reach the
// constructor.
std::shared_ptr<PhotoViewModel> PhotoViewModel::Create(std::shared_ptr<IPhotoImaging> imaging,
                                                       FolderCallback snapshotFolder,
                                                       std::shared_ptr<const TimeProvider> clock,
                                                       std::shared_ptr<Dispatcher> ui,
                                                       std::shared_ptr<IExecutor> pool) {
  return std::make_shared<PhotoViewModel>(Passkey{}, std::move(imaging), std::move(snapshotFolder), std::move(clock),
                                          std::move(ui), std::move(pool));
}

PhotoViewModel::PhotoViewModel(Passkey, std::shared_ptr<IPhotoImaging> imaging, FolderCallback snapshotFolder,
                               std::shared_ptr<const TimeProvider> clock, std::shared_ptr<Dispatcher> ui,
                               std::shared_ptr<IExecutor> pool)
    : imaging_(std::move(imaging)),
      snapshotFolder_(std::move(snapshotFolder)),
      clock_(std::move(clock)),
      ui_(std::move(ui)),
      pool_(std::move(pool)),
      strip_(std::make_shared<StripList>()),
      dragFolder_(PhotoDragFile::DefaultRoot()) {}

PhotoViewModel::~PhotoViewModel() = default;

void PhotoViewModel::SetShowError(MessageCallback showError) {
  CheckThread("SetShowError");
  showError_ = std::move(showError);
}

void PhotoViewModel::SetShowToast(ToastCallback showToast) {
  CheckThread("SetShowToast");
  showToast_ = std::move(showToast);
}

void PhotoViewModel::SetLog(MessageCallback log) {
  CheckThread("SetLog");
  log_ = std::move(log);
}

// Without a callback set by SetShowError the message is dropped.
void PhotoViewModel::ShowError(const std::string& message) const {
  CheckThread("ShowError");
  if (showError_) showError_(message);
}

void PhotoViewModel::Log(const std::string& line) const {
  CheckThread("Log");
  if (log_) log_(line);
}

// Gives null for an unknown key, which callers such as CurrentPicture pass on.
PhotoViewModel::PicturePtr PhotoViewModel::Find(std::string_view key) const {
  const auto found =
      std::find_if(pictures_.begin(), pictures_.end(), [key](const PicturePtr& p) { return p->Key == key; });
  return found == pictures_.end() ? nullptr : *found;
}

PhotoViewModel::PicturePtr PhotoViewModel::CurrentPicture() const { return currentKey_ ? Find(*currentKey_) : nullptr; }

// The pointer leads into the picture's own History, so it holds only while pictures_ keeps that
// picture. It is null when no picture is open or the open one has no history yet.
PhotoHistory* PhotoViewModel::CurrentHistory() const {
  const PicturePtr picture = CurrentPicture();
  return picture && picture->History ? &*picture->History : nullptr;
}

// The newest state in the history, without an edit still in progress. Current is the one that
// prefers the pending state.
PhotoStatePtr PhotoViewModel::Committed() const {
  CheckThread("Committed");
  const PhotoHistory* history = CurrentHistory();
  return history ? history->Current() : nullptr;
}

// During an edit such as a drag this gives the pending state, otherwise the committed one, and
// null without a picture.
PhotoStatePtr PhotoViewModel::Current() const {
  CheckThread("Current");
  return pendingState_ ? pendingState_ : Committed();
}

bool PhotoViewModel::HasPicture() const { return Current() != nullptr; }

const std::shared_ptr<PhotoViewModel::StripList>& PhotoViewModel::Strip() const {
  CheckThread("Strip");
  return strip_;
}

// Reads the IsOpen marks that StripItems set, so the answer is as fresh as the last call of
// Changed.
std::shared_ptr<PhotoStripItem> PhotoViewModel::SelectedItem() const {
  CheckThread("SelectedItem");
  for (const auto& item : strip_->Items()) {
    if (item->IsOpen) return item;
  }
  return nullptr;
}

const std::optional<std::string>& PhotoViewModel::Status() const {
  CheckThread("Status");
  return status_;
}

void PhotoViewModel::SetStatus(std::string text) {
  Set(status_, std::optional<std::string>(std::move(text)), "Status");
}

std::string PhotoViewModel::EmptyText() { return "Open a picture, drop one here, or paste one with Ctrl+V."; }

// Counts the task as pending until TrackedAsync ends it, which is what PendingWork waits for. The
// empty handler is enough because TrackedAsync catches and logs the task's own failures.
void PhotoViewModel::Track(Task<> task) {
  CheckThread("Track");
  pending_.Begin();
  StartDetached(TrackedAsync(weak_from_this(), ui_, std::move(task)), [](std::exception_ptr) {});
}

// Holds the view model weakly, so tracked work does not keep it alive. The dispatcher is passed
// separately, because the way back to the UI thread is needed even when the view model is gone;
// then there is no count left to end.
Task<> PhotoViewModel::TrackedAsync(std::weak_ptr<PhotoViewModel> weak, std::shared_ptr<Dispatcher> ui, Task<> task) {
  std::exception_ptr failure;
  try {
    co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui->HasThreadAccess()) co_await ResumeOn(*ui);
  const std::shared_ptr<PhotoViewModel> self = weak.lock();
  if (!self) co_return;
  if (failure) self->Log("Photo: a background operation failed: " + DescribeException(failure));
  self->pending_.End();
}

// Completes once the work begun through Track has ended, failed tasks included.
Task<> PhotoViewModel::PendingWork() {
  CheckThread("PendingWork");
  return pending_.WaitAsync(*ui_);
}

// Builds a fresh list of items from pictures_, whose own order stays as it is.
std::vector<std::shared_ptr<PhotoStripItem>> PhotoViewModel::StripItems() const {
  std::vector<PicturePtr> ordered = pictures_;
  std::stable_sort(ordered.begin(), ordered.end(), [](const PicturePtr& a, const PicturePtr& b) {
    // The most recently modified comes first. For equal times the higher Sequence wins, so 5 comes
    // before 3, and then the name decides without regard to case.
    if (a->Modified.UtcTicks() != b->Modified.UtcTicks()) return a->Modified.UtcTicks() > b->Modified.UtcTicks();
    if (a->Sequence != b->Sequence) return a->Sequence > b->Sequence;
    return FoldCase(a->Name) < FoldCase(b->Name);
  });
  std::vector<std::shared_ptr<PhotoStripItem>> items;
  items.reserve(ordered.size());
  for (const PicturePtr& picture : ordered) {
    auto item = std::make_shared<PhotoStripItem>();
    item->Key = picture->Key;
    if (picture->Path) item->Path = picture->Path->string();
    item->Name = picture->Name;
    item->HasUnsavedEdits = picture->History && !picture->History->IsSaved();
    item->IsOpen = currentKey_ == picture->Key;
    // A picture without a file hands its committed pixels to the item, since there is no path to
    // load them from.
    if (!picture->Path && picture->History) item->Pixels = picture->History->Current()->Pixels;
    items.push_back(std::move(item));
  }
  return items;
}

// Brings the strip and everything that depends on the open picture up to date. Code that alters
// pictures_ directly, as Delete does, has to end up here or the strip stays stale.
void PhotoViewModel::Changed() {
  CheckThread("Changed");
  const std::vector<std::shared_ptr<PhotoStripItem>> items = StripItems();
  // The strip is patched in place, so positions with equal items are left alone. If A, B, C
  // becomes B, C, position 0 is replaced by B, position 1 by C, and the loop after this one
  // removes the third. A longer list is appended at the end.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == strip_->Count()) {
      strip_->Add(items[i]);
    } else if (!(*strip_->Items()[i] == *items[i])) {
      strip_->Replace(i, items[i]);
    }
  }
  while (strip_->Count() > items.size()) strip_->RemoveAt(strip_->Count() - 1);
  // Notified after the strip is patched, because SelectedItem is read from it.
  Notify({"Current", "HasPicture", "SelectedItem", "CanUndo", "CanRedo", "Angle", "AngleText", "HasUnsavedPictures",
          "CanUseAi", "Adjustments"});
  NotifySelection();
  Estimate();
}

}  // namespace pelmorant
