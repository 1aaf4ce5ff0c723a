/*
 * Checks how the photo view model lists, opens, selects and forgets pictures, with real files in a
 * temporary folder and pictures put on an in-memory clipboard. A test prepares its input, calls
 * Refresh, Open, Select or a paste, and then reads the strip, the selected item, the undo state or
 * the recorded errors. Work goes on after such a call returns, so the dispatcher has to be served,
 * as a rule by Settle, before results are read. Counted and held decodes show when a file is
 * really read again.
 */
#include <sys/stat.h>

#include "engine/photo/PhotoCodec.h"
#include "viewmodels/photo/PhotoViewModelTestKit.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

class PhotoViewModelPicturesTest : public testing::PhotoViewModelTestKit {
 protected:
  // Needs snapshotFolder_ to hold a value.
  fs::path Snapshots() const { return *snapshotFolder_; }

  // Names are matched exactly, so a.png and A.png are different items; null means the strip has no
  // such name.
  std::shared_ptr<PhotoStripItem> Item(const std::string& name) const {
    for (const auto& item : photo_->Strip()->Items()) {
      if (item->Name == name) return item;
    }
    return nullptr;
  }

  void Select(const std::string& name) {
    // The name must already be in the strip, since a missing one would pass null on as the
    // selection.
    photo_->SetSelectedItem(Item(name));
    Settle();
  }

  // Puts a w x h picture on the clipboard as a PNG.
  void ClipboardPicture(int width, int height) {
    // Four bytes a pixel, all 255, make it opaque white; 4 x 3 takes 48 bytes.
    clipboard_.SetData(
        "image/png",
        PhotoCodec::Encode(PhotoPixels(std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255), width, height),
                           PhotoFormat::Png, 100));
  }
};

TEST_F(PhotoViewModelPicturesTest, TheStripListsPicturesNewestFirstThenByNameIgnoringCase) {
  // Older than the clock of the test, which stands in 2025.
  const auto written = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 3);
  // One shared time makes all three tie, so only the name can order them.
  for (const char* name : {"b.png", "A.png", "c.png"}) fs::last_write_time(Picture(Snapshots() / name), written);
  photo_->Refresh();
  Settle();
  EXPECT_EQ(StripNames(), (std::vector<std::string>{"A.png", "b.png", "c.png"}));

  Open(Snapshots() / "c.png");
  // c.png now counts as opened at the test clock's time, which beats the old file times.
  EXPECT_EQ(StripNames(), (std::vector<std::string>{"c.png", "A.png", "b.png"}));
  EXPECT_EQ(photo_->SelectedItem()->Name, "c.png");
}

TEST_F(PhotoViewModelPicturesTest, NamesDifferingInCaseAreTwoPicturesWithTheirOwnHistories) {
  Picture(Snapshots() / "a.png");
  // Needs a case-sensitive file system, or this would overwrite a.png instead of adding a second
  // file.
  Picture(Snapshots() / "A.png");
  Open(Snapshots() / "a.png");
  photo_->RotateRight();
  Open(Snapshots() / "A.png");
  EXPECT_EQ(photo_->Strip()->Count(), 2u);
  EXPECT_FALSE(photo_->CanUndo());
  Select("a.png");
  // The rotation belongs to a.png alone and is still there after A.png was shown.
  EXPECT_TRUE(photo_->CanUndo());
}

TEST_F(PhotoViewModelPicturesTest, OnlyRegularPictureFilesAreListed) {
  Picture(Snapshots() / "real.png");
  // The pipe and the folder carry a picture's extension, so only their file kind can keep them
  // out.
  ASSERT_EQ(mkfifo((Snapshots() / "pipe.png").c_str(), 0600), 0);
  fs::create_directory(Snapshots() / "folder.png");
  testing::WriteText(Snapshots() / "notes.txt", "text");
  photo_->Refresh();
  Settle();
  EXPECT_EQ(StripNames(), std::vector<std::string>{"real.png"});
}

TEST_F(PhotoViewModelPicturesTest, AFileGoneFromTheFolderStaysOnlyWhenOpenedOrUnsaved) {
  for (const char* name : {"listed.png", "opened.png", "edited.png"}) Picture(Snapshots() / name);
  photo_->Refresh();
  Settle();
  Open(Snapshots() / "opened.png");
  // Selected from the strip, not opened, so the unsaved rotation is its only claim to stay.
  Select("edited.png");
  photo_->RotateRight();
  for (const char* name : {"listed.png", "opened.png", "edited.png"}) fs::remove(Snapshots() / name);
  photo_->Refresh();
  Settle();
  // The edited file keeps its listed time, newer than the test clock's opening time.
  EXPECT_EQ(StripNames(), (std::vector<std::string>{"edited.png", "opened.png"}));
}

TEST_F(PhotoViewModelPicturesTest, AFolderThatCannotBeMadeIsReported) {
  testing::WriteText(folder_ / "file", "not a folder");
  // The view model gets the folder through a callback that reads this member, so the new value
  // counts at the next Refresh. A plain file stands where a parent folder is needed, hence "Not a
  // directory".
  snapshotFolder_ = (folder_ / "file" / "Snapshots").string();
  photo_->Refresh();
  Settle();
  EXPECT_EQ(errors_,
            std::vector<std::string>{"Could not list the Snapshot folder " + *snapshotFolder_ + ": Not a directory"});
}

TEST_F(PhotoViewModelPicturesTest, AnEditReplacesOnlyItsOwnStripItem) {
  for (const char* name : {"a.png", "b.png", "c.png"}) Picture(Snapshots() / name);
  photo_->Refresh();
  Settle();
  Select("b.png");
  // A copy, which keeps the old items alive, so the pointer comparison below cannot meet a reused
  // address.
  const std::vector<std::shared_ptr<PhotoStripItem>> before = photo_->Strip()->Items();
  std::vector<ListChangeKind> changes;
  photo_->Strip()->SubscribeListChanged([&changes](const ListChange& change) { changes.push_back(change.Kind); });
  photo_->RotateRight();
  Settle();
  const std::vector<std::shared_ptr<PhotoStripItem>>& after = photo_->Strip()->Items();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(changes, std::vector<ListChangeKind>{ListChangeKind::Replace});
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Both sides must agree: a.png and c.png keep the same item object, while b.png gets a new
    // one.
    EXPECT_EQ(after[i] == before[i], after[i]->Name != "b.png") << after[i]->Name;
  }
  EXPECT_TRUE(Item("b.png")->HasUnsavedEdits);
}

TEST_F(PhotoViewModelPicturesTest, OpeningChecksTheKindAndReopeningDecodesNothing) {
  testing::WriteText(folder_ / "notes.txt", "text");
  Open(folder_ / "notes.txt");
  EXPECT_EQ(errors_, std::vector<std::string>{"Photo opens PNG, JPEG, WebP, BMP and GIF pictures, not notes.txt."});
  EXPECT_FALSE(photo_->HasPicture());

  // The detour through x/.. must vanish from the item's Path, and the upper-case extension must be
  // accepted.
  Open(Picture(folder_ / "x" / ".." / "a.PNG"));
  Open(Picture(folder_ / "b.png"));
  // Two, not three: notes.txt was refused before any decode.
  EXPECT_EQ(imaging_->Decodes(), 2);
  Open(folder_ / "b.png");
  EXPECT_EQ(imaging_->Decodes(), 2);
  Open(folder_ / "a.PNG");
  EXPECT_EQ(StripNames(), (std::vector<std::string>{"a.PNG", "b.png"}));
  EXPECT_EQ(photo_->SelectedItem()->Path, (folder_ / "a.PNG").string());
}

TEST_F(PhotoViewModelPicturesTest, AChoiceMadeDuringASlowDecodeWins) {
  Picture(Snapshots() / "chosen.png");
  photo_->Refresh();
  Settle();
  // Armed before the open, and good for one decode, so chosen.png is not held up.
  imaging_->HoldNextDecode();
  photo_->OpenFileAsync(Picture(folder_ / "large.png"));
  photo_->SetSelectedItem(Item("chosen.png"));
  // Settle would wait for the held decode as well, so this waits just for the chosen picture to
  // show.
  ui_->RunUntil([this] { return photo_->HasPicture(); });
  imaging_->Release();
  Settle();
  EXPECT_EQ(photo_->SelectedItem()->Name, "chosen.png");
  EXPECT_NE(Item("large.png"), nullptr);
}

TEST_F(PhotoViewModelPicturesTest, AHistoryIsDroppedAfterViewingAndKeptAfterAnEditAndItsUndo) {
  Open(Picture(folder_ / "a.png"));
  Open(Picture(folder_ / "b.png"));
  Select("a.png");
  // a, b, then a again: merely viewed, a.png lost its decoded picture when b.png was opened.
  EXPECT_EQ(imaging_->Decodes(), 3);

  photo_->RotateRight();
  photo_->Undo();
  Select("b.png");
  Select("a.png");
  // Only b.png was decoded anew. The undone rotation leaves a redo step, which is enough to keep
  // the history of a.png.
  EXPECT_EQ(imaging_->Decodes(), 4);
  EXPECT_TRUE(photo_->CanRedo());
}

TEST_F(PhotoViewModelPicturesTest, TheFirstPasteWithNothingOpenIsANewUnsavedPicture) {
  ClipboardPicture(4, 3);
  EXPECT_TRUE(Run(photo_->PasteAsync()));
  Settle();
  const auto item = photo_->SelectedItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Key, "pasted:1");
  EXPECT_EQ(item->Name, "Pasted 2025-11-29 090000");
  EXPECT_FALSE(item->Path);
  ASSERT_TRUE(item->Pixels);
  EXPECT_EQ(item->Pixels->Width(), 4);
  EXPECT_EQ(item->AccessibleName(), "Pasted 2025-11-29 090000, unsaved edits, open");
  EXPECT_TRUE(photo_->HasUnsavedPictures());

  // With a picture shown, a paste becomes its selected layer.
  EXPECT_TRUE(Run(photo_->PasteAsync()));
  EXPECT_EQ(photo_->Strip()->Count(), 1u);
  EXPECT_EQ(photo_->Current()->Pasted->size(), 1u);
  EXPECT_TRUE(photo_->HasSelectedPastedImage());
  // Compares layer objects, so the tool target must be the very layer on top, not an equal one.
  EXPECT_EQ(photo_->ToolTarget(), photo_->Current()->Pasted->back());
}

}  // namespace
}  // namespace pelmorant
