/*
 * Exercises how a photo leaves the view model, through the clipboard and through drag files, and
 * how pictures are deleted. The copy and drag tests decode what came out and check its size. The
 * deletion tests work on real files in the snapshot folder and follow strip, shown picture and
 * errors together.
 */
#include <algorithm>

#include "engine/photo/PhotoCodec.h"
#include "model/time/Ticks.h"
#include "viewmodels/photo/PhotoViewModelTestKit.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

class PhotoViewModelCopyingTest : public testing::PhotoViewModelTestKit {};

TEST_F(PhotoViewModelCopyingTest, ACopyPutsTheFlattenedPictureOnTheClipboard) {
  Open(Picture(folder_ / "a.png", 8, 6));
  photo_->RotateRight();
  const auto [copied, sequence] = Run(photo_->CopyPictureAsync(photo_->Committed()));
  EXPECT_TRUE(copied);
  EXPECT_EQ(sequence, clipboard_.SequenceNumber());
  // The 8 by 6 picture was turned once, so the copy must decode as 6 by 8; an 8 by 6 result would
  // mean the turn was left out.
  const PhotoPixels back = PhotoCodec::Decode(*clipboard_.Data("image/png"), "clipboard.png");
  EXPECT_EQ(back.Width(), 6);
  EXPECT_EQ(back.Height(), 8);
  EXPECT_EQ(photo_->Status(), "Copied to the clipboard.");
}

TEST_F(PhotoViewModelCopyingTest, DragFilesKeepTheThreeNewestFolders) {
  Open(Picture(folder_ / "a.png"));
  std::vector<fs::path> paths;
  for (int i = 0; i < 4; ++i) {
    // Each write comes one second after the last. Three entries may stay under Drag, so the fourth
    // write pushes out the first.
    clock_->Advance(kTicksPerSecond);
    const std::optional<fs::path> path = Run(photo_->WriteDragFileAsync());
    ASSERT_TRUE(path);
    paths.push_back(*path);
  }
  EXPECT_EQ(paths.back().filename(), "a-edited.png");
  EXPECT_EQ(PhotoCodec::Decode(paths.back()).Width(), 8);
  std::vector<std::string> kept = FileNames(folder_ / "Drag");
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_FALSE(fs::exists(paths.front()));
}

TEST_F(PhotoViewModelCopyingTest, TheDragHintIsAnnouncedOnce) {
  Open(Picture(folder_ / "a.png"));
  notices_.clear();
  photo_->ShowDragOutHint();
  photo_->ShowDragOutHint();
  EXPECT_EQ(std::count(notices_.begin(), notices_.end(), "Status"), 1);
}

TEST_F(PhotoViewModelCopyingTest, DeletingRemovesTheFileAndThePicture) {
  const fs::path snapshots = *snapshotFolder_;
  Picture(snapshots / "a.png");
  Picture(snapshots / "b.png");
  photo_->Refresh();
  Open(snapshots / "b.png");
  const std::shared_ptr<PhotoStripItem> shown = photo_->SelectedItem();
  EXPECT_EQ(PhotoViewModel::DeletePrompt(*shown), "Delete b.png? The file is deleted.");
  photo_->Delete(*shown);
  Settle();
  EXPECT_FALSE(fs::exists(snapshots / "b.png"));
  EXPECT_FALSE(photo_->HasPicture());
  EXPECT_EQ(StripNames(), std::vector<std::string>{"a.png"});

  // The file was swapped for a folder that cannot be removed: the picture stays.
  fs::remove(snapshots / "a.png");
  fs::create_directory(snapshots / "a.png");
  testing::WriteText(snapshots / "a.png" / "inside.txt", "text");
  // The test calls no Refresh after the swap, so the strip still holds the item for a.png.
  photo_->Delete(*photo_->Strip()->Items().front());
  EXPECT_EQ(errors_, std::vector<std::string>{"Could not delete a.png: Directory not empty"});
  EXPECT_EQ(StripNames(), std::vector<std::string>{"a.png"});
}

TEST_F(PhotoViewModelCopyingTest, TheDeleteQuestionSaysWhatIsLost) {
  // A picture without a path is asked about with "Remove" and is said never to have been saved;
  // the file above gets "Delete" instead.
  const PhotoStripItem pasted{.Key = "pasted:1",
                              .Path = std::nullopt,
                              .Name = "Pasted x",
                              .HasUnsavedEdits = true,
                              .IsOpen = false,
                              .Pixels = std::nullopt};
  EXPECT_EQ(PhotoViewModel::DeletePrompt(pasted), "Remove Pasted x? It was never saved. Its unsaved edits are lost.");
}

}  // namespace
}  // namespace pelmorant
