// The video editor's footage rows and their thumbnails, read in the background once per path.
#include <filesystem>

#include "model/core/ExceptionText.h"
#include "model/edit/Timeline.h"
#include "viewmodels/edit/EditThumbnailPlan.h"
#include "viewmodels/edit/FootagePaths.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// Rebuilds all the rows from the open project and the thumbnail cache, then starts the reads that
// are still due. With no open project the list becomes empty.
void MainViewModel::RefreshEditFootage() {
  CheckThread("RefreshEditFootage");
  std::vector<std::shared_ptr<EditFootageItem>> rows;
  std::vector<Footage> unread;
  if (const std::optional<Project> open = OpenProject()) {
    for (const Footage& footage : Timeline::Items(open->Footage)) {
      // Checked on every refresh, so a file that has gone is shown as missing and without its
      // cached picture.
      const bool present = FootagePaths::IsRegularFile(footage.Path);
      const auto cached = edit_.Thumbnails.find(footage.Path);
      const bool hasThumbnail = cached != edit_.Thumbnails.end();
      rows.push_back(std::make_shared<EditFootageItem>(
          EditFootageItem{.Id = footage.Id,
                          .Name = std::filesystem::path(footage.Path).filename().string(),
                          .Path = footage.Path,
                          .Kind = footage.Kind,
                          .LengthText = LengthText(footage.Length),
                          .IsMissing = !present,
                          .Thumbnail = present && hasThumbnail ? cached->second : nullptr}));
      // The insertion comes last so that a path is recorded only when it will really be read. It
      // fails for a path already requested, so two footage items with one path cause one read.
      // Nothing here takes a path out again, so a failed read is not repeated by the next refresh.
      if (edit_.Engine && present && footage.Kind == FootageKind::Video && !hasThumbnail &&
          edit_.ThumbnailRequests.insert(footage.Path).second) {
        unread.push_back(footage);
      }
    }
  }
  edit_.FootageItems->Assign(std::move(rows), &EditFootageItem::Id);
  Notify({"CanAddEditFootage", "EditEmptyText"});
  RefreshEditTimeline();
  // The reads start after the rows are in place, because a successful one ends by calling this
  // method again.
  for (Footage& footage : unread) Track(ReadEditThumbnailAsync(edit_.Engine, std::move(footage)));
}

// The engine and the footage are held by value, as the caller's list is gone before the read ends.
Task<> MainViewModel::ReadEditThumbnailAsync(std::shared_ptr<IEditEngine> engine, Footage footage) {
  const auto self = shared_from_this();
  const EditThumbnailPlan plan = ThumbnailPlanFor(footage);
  std::vector<std::uint8_t> bytes;
  std::exception_ptr failure;
  try {
    bytes = co_await engine->ThumbnailAsync(footage.Path, plan.At, plan.Width, plan.Height);
  } catch (...) {
    failure = std::current_exception();
  }
  // The cache and the rows belong to the UI thread, and the engine may finish elsewhere.
  co_await ResumeOn(*ui_);
  if (failure) {
    // A failure is only logged, and the row stays without a picture.
    Log("Edit: no thumbnail for " + footage.Path + ": " + DescribeException(failure));
    co_return;
  }
  // Stored before the refresh, which finds it by path and hands the same shared bytes to each row
  // that uses the file.
  edit_.Thumbnails[footage.Path] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  RefreshEditFootage();
}

}  // namespace pelmorant
