/*
 * Checks what saving leaves on disk and in the view model: the chosen file name, the untouched
 * original, the messages and whether the picture still counts as unsaved. A picture is opened or
 * pasted, usually edited, and saved through SaveAsync, which the dispatcher must be served to
 * finish. Size estimates use the same encoder as saves, so tests that count, hold or break encodes
 * let earlier estimates finish first. Holding an encode opens a window in which a test can edit
 * the picture, change the output or let the view model go.
 */
#include <signal.h>
#include <sys/resource.h>

#include "engine/photo/PhotoCodec.h"
#include "model/photo/PhotoRender.h"
#include "support/StartedTask.h"
#include "viewmodels/photo/PhotoFileSave.h"
#include "viewmodels/photo/PhotoViewModelTestKit.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

class PhotoViewModelSavingTest : public testing::PhotoViewModelTestKit {
 protected:
  void PastePicture() {
    clipboard_.SetData("image/png", PhotoCodec::Encode(PhotoPixels(std::vector<std::uint8_t>(4 * 3 * 4, 255), 4, 3),
                                                       PhotoFormat::Png, 100));
    // A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(Run(photo_->PasteAsync()));
    Settle();
  }

  // The name comes from the manual clock, so it holds as long as a test does not move the clock.
  static constexpr const char* kPasted = "Pasted 2025-11-29 090000";
};

TEST_F(PhotoViewModelSavingTest, AnOpenedPictureIsSavedBesideItUnderFreeEditedNames) {
  const fs::path trip = folder_ / "Trip";
  Open(Picture(trip / "beach.jpg"));
  // Kept to prove that neither save writes to the opened file.
  const auto original = testing::ReadText(trip / "beach.jpg");
  photo_->RotateRight();
  EXPECT_TRUE(Run(photo_->SaveAsync()));
  EXPECT_FALSE(photo_->HasUnsavedPictures());
  photo_->FlipHorizontal();
  EXPECT_TRUE(Run(photo_->SaveAsync()));
  Settle();
  // Sorted by character: '-' comes before '.', so the -2 name leads.
  EXPECT_EQ(FileNames(trip), (std::vector<std::string>{"beach-edited-2.png", "beach-edited.png", "beach.jpg"}));
  EXPECT_EQ(testing::ReadText(trip / "beach.jpg"), original);
  EXPECT_EQ(photo_->Status(), "Saved beach-edited-2.png");
  EXPECT_EQ(toasts_, (std::vector<std::string>{"Saved beach-edited.png", "Saved beach-edited-2.png"}));
  EXPECT_EQ(StripNames(), (std::vector<std::string>{"beach-edited-2.png", "beach-edited.png", "beach.jpg"}));

  // The saved file holds the flattened picture.
  const PhotoPixels saved = PhotoCodec::Decode(trip / "beach-edited-2.png");
  const PhotoPixels flat = PhotoRender::Flatten(*photo_->Committed(), photo_->Output());
  // PNG loses nothing, so the pixels can be compared byte for byte.
  EXPECT_EQ(*saved.Bgra(), *flat.Bgra());
}

TEST_F(PhotoViewModelSavingTest, APastedPictureGoesToTheSnapshotFolderUnderAFreeNumberedName) {
  PastePicture();
  // Takes the plain name first, which pushes the save on to -2.
  Picture(fs::path(*snapshotFolder_) / (std::string(kPasted) + ".png"));
  EXPECT_TRUE(Run(photo_->SaveAsync()));
  Settle();
  EXPECT_EQ(FileNames(*snapshotFolder_),
            (std::vector<std::string>{std::string(kPasted) + "-2.png", std::string(kPasted) + ".png"}));
  EXPECT_FALSE(photo_->HasUnsavedPictures());
}

TEST_F(PhotoViewModelSavingTest, APastedPictureWithoutASnapshotFolderIsNotSaved) {
  PastePicture();
  // Cleared after the paste, so only the save meets the missing folder.
  snapshotFolder_.reset();
  EXPECT_FALSE(Run(photo_->SaveAsync()));
  EXPECT_EQ(errors_,
            std::vector<std::string>{"Could not save " + std::string(kPasted) + ": there is no Snapshot folder."});
  EXPECT_TRUE(photo_->HasUnsavedPictures());
}

TEST_F(PhotoViewModelSavingTest, ANameTakenBetweenTheChoiceAndTheMoveIsPassedBy) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  int choices = 0;
  const fs::path saved =
      SaveNewPhotoFile(folder_.Path(), bytes, [&](const std::function<bool(const fs::path&)>& taken) {
        // The first call picks p.png, which is then taken, so the move fails to claim it and the
        // chooser is asked again. The second call finds p.png taken and gives p-2.png.
        const fs::path name = FirstFreeNumbered(folder_ / "p.png", taken);
        // Someone else takes the first choice just before the move.
        if (choices++ == 0) testing::WriteText(name, "theirs");
        return name;
      });
  EXPECT_EQ(saved, folder_ / "p-2.png");
  EXPECT_EQ(testing::ReadText(folder_ / "p.png"), "theirs");
  EXPECT_EQ(FileNames(folder_.Path()), (std::vector<std::string>{"p-2.png", "p.png"}));

  // A link that leads nowhere is a taken name too.
  fs::create_symlink(folder_ / "nowhere", folder_ / "q.png");
  // An ordinary existence check follows the link and would call q.png free.
  EXPECT_EQ(PhotoViewModel::NextFree(folder_ / "q.png"), folder_ / "q-2.png");
}

TEST_F(PhotoViewModelSavingTest, AFailedEncodeOrWriteLeavesNoFileAndThePictureUnsaved) {
  const fs::path trip = folder_ / "Trip";
  Open(Picture(trip / "a.png", 64, 64));
  photo_->RotateRight();
  // Lets an estimate started by the edit finish, so the failure switched on next meets the save.
  Settle();

  imaging_->FailEncodes(true);
  EXPECT_FALSE(Run(photo_->SaveAsync()));
  imaging_->FailEncodes(false);
  EXPECT_EQ(errors_, std::vector<std::string>{"Could not save a.png: the encoder broke"});
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(logs_.back().rfind("Photo: saving a.png failed: ", 0), 0u);

  // Files may grow to a few bytes only.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default this signal ends the process; ignored, the write past the limit fails with an error
  // instead.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered, so it can be raised again without privileges. Any PNG is
  // longer than 16 bytes.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit covers the whole process, so the result is checked only after it is lifted. The
  // limit goes back before the handler, so no write can meet the signal's default action.
  const bool saved = Run(photo_->SaveAsync());
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[1].rfind("Could not save a.png: ", 0), 0u);

  EXPECT_EQ(FileNames(trip), std::vector<std::string>{"a.png"});
  EXPECT_TRUE(photo_->HasUnsavedPictures());
}

TEST_F(PhotoViewModelSavingTest, AnEditDuringTheEncodeLeavesThePictureUnsaved) {
  Open(Picture(folder_ / "a.png"));
  photo_->RotateRight();
  Settle();
  const int encodes = imaging_->Encodes();
  imaging_->HoldNextEncode();
  // Started without waiting: Run would serve the dispatcher until the save ended, which the held
  // encode prevents.
  const testing::StartedTask<bool> saving(photo_->SaveAsync());
  // Once the count moves, the encode has its pixels, so the flip below comes too late for the
  // file.
  ui_->RunUntil([&] { return imaging_->Encodes() > encodes; });
  photo_->FlipHorizontal();
  imaging_->Release();
  EXPECT_TRUE(saving.Wait(*ui_));
  EXPECT_TRUE(fs::exists(folder_ / "a-edited.png"));
  // The save succeeded, but its file holds only the rotation, not the flip.
  EXPECT_TRUE(photo_->HasUnsavedPictures());
}

TEST_F(PhotoViewModelSavingTest, ChangesDuringAnEstimateMakeOneMoreRound) {
  Open(Picture(folder_ / "a.png"));
  Settle();
  ASSERT_TRUE(photo_->EstimatedSizeText());
  EXPECT_EQ(photo_->EstimatedSizeText()->rfind("About ", 0), 0u);
  const int encodes = imaging_->Encodes();
  imaging_->HoldNextEncode();
  photo_->SetOutput(PhotoOutput{.Quality = 80});
  ui_->RunUntil([&] { return imaging_->Encodes() > encodes; });
  for (const std::int32_t quality : {70, 60, 50}) photo_->SetOutput(PhotoOutput{.Quality = quality});
  photo_->SetOutput(PhotoOutput{.Quality = 50});
  imaging_->Release();
  Settle();
  // One encode for quality 80, held while 70, 60 and 50 arrive, and one more for the last value,
  // 50.
  EXPECT_EQ(imaging_->Encodes(), encodes + 2);
}

TEST_F(PhotoViewModelSavingTest, AViewModelLetGoDuringAnEstimateRunsNothingMore) {
  Open(Picture(folder_ / "a.png"));
  Settle();
  const int encodes = imaging_->Encodes();
  imaging_->HoldNextEncode();
  photo_->SetOutput(PhotoOutput{.Quality = 80});
  ui_->RunUntil([&] { return imaging_->Encodes() > encodes; });
  const std::weak_ptr<PhotoViewModel> weak = photo_;
  photo_.reset();
  // The estimate still under way must not keep the view model alive.
  EXPECT_TRUE(weak.expired());
  notices_.clear();
  const int encoded = imaging_->Encoded();
  imaging_->Release();
  // Settle needs photo_, so the encoder's own count tells when the held encode is done; RunPending
  // then gives any late follow-up its chance to show.
  ui_->RunUntil([&] { return imaging_->Encoded() > encoded; });
  ui_->RunPending();
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(imaging_->Encodes(), encodes + 1);
}

TEST_F(PhotoViewModelSavingTest, SizesReadInKilobytesOrMegabytes) {
  // Halves round to the even number, 1.5 to 2 and 2.5 to 2, but nothing reads below 1 KB. The unit
  // is chosen before rounding, so one byte short of a megabyte reads 1024 KB.
  const std::pair<std::int64_t, const char*> cases[] = {{100, "1 KB"},  {512, "1 KB"},          {1536, "2 KB"},
                                                        {2560, "2 KB"}, {1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(PhotoViewModel::SizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace pelmorant
