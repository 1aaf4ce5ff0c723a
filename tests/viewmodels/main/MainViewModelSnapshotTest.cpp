/*
 * Follows a Snapshot from the pixels to a numbered PNG file, the clipboard copy and the toast that
 * reveals it, and then checks the photo editor's folder strip and the hotkeys named in tool tips.
 * Encoding and file writing are real, inside the test's own folder. A wrapper around the imaging
 * service fails an encode or a copy on request, and a recorder stands where the file manager would
 * open. Because the clock does not move, repeated saves compete for one name, which is how the
 * numbering is tested.
 */
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "engine/photo/PhotoCodec.h"
#include "engine/photo/PhotoImagingService.h"
#include "model/time/Ticks.h"
#include "support/EmptyClipboard.h"
#include "support/Files.h"
#include "support/StillWriter.h"
#include "viewmodels/main/MainViewModelTestKit.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant::testing {
namespace {

// The real imaging service; the test may make its encodes or clipboard copies fail.
class ScriptedImaging final : public IPhotoImaging {
 public:
  ScriptedImaging(IExecutor& pool, IExecutor& ui) : service_(pool, ui, clipboard_) {}

  Task<PhotoPixels> DecodeAsync(std::filesystem::path path) override { return service_.DecodeAsync(std::move(path)); }
  Task<std::vector<std::uint8_t>> EncodeAsync(PhotoPixels pixels, PhotoFormat format, std::int32_t quality) override {
    // This method is no coroutine, so the exception leaves the call itself and not a later
    // co_await. The view model has to handle both.
    if (failEncode) throw std::runtime_error("the encoder broke");
    return service_.EncodeAsync(std::move(pixels), format, quality);
  }
  Task<std::uint32_t> CopyToClipboardAsync(PhotoPixels pixels) override {
    if (failCopy) throw std::runtime_error("the clipboard is in use");
    // Counts only the copies that got past the failure switch.
    ++copies;
    return service_.CopyToClipboardAsync(std::move(pixels));
  }
  Task<std::optional<PhotoPixels>> ReadClipboardAsync() override { return service_.ReadClipboardAsync(); }
  std::uint32_t GetClipboardSequenceNumber() override { return service_.GetClipboardSequenceNumber(); }
  Task<std::optional<std::string>> ReadClipboardTextAsync() override { return service_.ReadClipboardTextAsync(); }

  bool failEncode = false;
  bool failCopy = false;
  int copies = 0;

 private:
  // Declared before service_ because members are built in this order and the service's constructor
  // is given the clipboard.
  EmptyClipboard clipboard_;
  PhotoImagingService service_;
};

// Keeps the paths in the order they were asked for and opens nothing.
class RecordedReveal final : public IFileReveal {
 public:
  void Reveal(const std::string& path) override { revealed.push_back(path); }
  std::vector<std::string> revealed;
};

// Snapshots into a folder that does not exist yet, on a clock that stands still.
class MainViewModelSnapshotTest : public MainViewModelTest {
 protected:
  // The services and the folder are set before InitializeAsync, so it already finds them in place.
  // The folder itself is not created here.
  MainViewModelSnapshotTest() {
    vm_->SetPhotoImaging(imaging_);
    vm_->SetFileReveal(reveal_);
    vm_->SetDefaultSnapshotFolder(snapshots_.string());
    Run(vm_->InitializeAsync());
  }

  std::optional<std::string> Save() {
    std::optional<std::string> saved;
    Run([](MainViewModel& vm, std::optional<std::string>& out) -> Task<> {
      // A picture of 6 by 4 pixels at four bytes each, so 96 bytes, all 200. The result is the
      // saved path, or empty when the save failed.
      Task<std::optional<std::string>> saving =
          vm.SaveSnapshotAsync(PhotoPixels(PhotoPixels::Bytes(4 * 6 * 4, 200), 6, 4));
      out = co_await std::move(saving);
    }(*vm_, saved));
    return saved;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code form a missing folder gives an empty loop, not an exception, so Files
    // also works before the first save.
    for (const auto& entry : std::filesystem::directory_iterator(snapshots_, error)) {
      names.push_back(entry.path().filename().string());
    }
    // Directories are listed in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Builds the expected name from the clock the view model uses. The time is written without
  // separators: 07:08:09 becomes 070809.
  std::string Stem() const {
    const CivilTime time = ToCivil(clock_->LocalNow().Ticks);
    char text[40];
    std::snprintf(text, sizeof text, "Snapshot %04d-%02d-%02d %02d%02d%02d", time.Year, time.Month, time.Day, time.Hour,
                  time.Minute, time.Second);
    return text;
  }

  std::filesystem::path snapshots_ = folder_ / "Pictures" / "Pelmorant";
  std::shared_ptr<ScriptedImaging> imaging_ = std::make_shared<ScriptedImaging>(*pool_, *ui_);
  std::shared_ptr<RecordedReveal> reveal_ = std::make_shared<RecordedReveal>();
};

TEST_F(MainViewModelSnapshotTest, TwoInOneSecondGetNumberedNamesAndTheToastRevealsTheFile) {
  const std::optional<std::string> first = Save();
  const std::optional<std::string> second = Save();
  // The streamed message is evaluated only when the assertion fails, and then there is a value to
  // read.
  ASSERT_FALSE(vm_->ErrorMessage().has_value()) << *vm_->ErrorMessage();
  ASSERT_EQ(first, (snapshots_ / (Stem() + ".png")).string());
  ASSERT_EQ(second, (snapshots_ / (Stem() + "-2.png")).string());
  // Reading the size back shows that the file is a whole picture and not just a name on disk.
  const PhotoPixels decoded = PhotoCodec::Decode(*first);
  EXPECT_EQ(decoded.Width(), 6);
  EXPECT_EQ(decoded.Height(), 4);
  EXPECT_EQ(imaging_->copies, 2);

  ASSERT_TRUE(vm_->Toast());
  EXPECT_EQ(vm_->Toast()->Text, "Saved " + Stem() + "-2.png and copied it");
  // The toast belongs to the second save, so its action reveals that file and not the first.
  vm_->RunToastAction();
  EXPECT_EQ(reveal_->revealed, std::vector<std::string>{*second});
}

TEST_F(MainViewModelSnapshotTest, ATakenNameIsSkippedAndLeftUntouched) {
  // A folder holds the plain name and a file holds "-2", so any kind of entry must count as taken
  // and the save moves on to "-3".
  std::filesystem::create_directories(snapshots_ / (Stem() + ".png"));
  WriteText(snapshots_ / (Stem() + "-2.png"), "mine");
  const std::optional<std::string> saved = Save();
  EXPECT_EQ(saved, (snapshots_ / (Stem() + "-3.png")).string());
  EXPECT_TRUE(std::filesystem::is_directory(snapshots_ / (Stem() + ".png")));
  EXPECT_EQ(ReadText(snapshots_ / (Stem() + "-2.png")), "mine");
}

TEST_F(MainViewModelSnapshotTest, AFailedEncodeOrWriteLeavesNoFile) {
  imaging_->failEncode = true;
  EXPECT_FALSE(Save().has_value());
  EXPECT_EQ(vm_->ErrorMessage(), "Could not save the Snapshot: the encoder broke");
  EXPECT_TRUE(Files().empty());
  imaging_->failEncode = false;
  vm_->SetErrorMessage(std::nullopt);

  // A file size limit makes the write fail part way.
  const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored above, a write past the limit returns an error. The signal's default
  // action would end the whole test process.
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit drops to 10 bytes. The hard limit is kept, so the old value can be put
  // back without special rights. A PNG is longer than 10 bytes, so the write begins and then
  // fails.
  const rlimit small{10, limit.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::optional<std::string> saved = Save();
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, previous);
  // The limit holds for the whole process, so it is lifted before any check that might print to a
  // file or leave the test early.
  EXPECT_FALSE(saved.has_value());
  ASSERT_TRUE(vm_->ErrorMessage().has_value());
  EXPECT_TRUE(vm_->ErrorMessage()->starts_with("Could not save the Snapshot: ")) << *vm_->ErrorMessage();
  // The part already written must have been removed again.
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(std::ranges::any_of(
      Logged(), [](const std::string& line) { return line.starts_with("Snapshot: saving failed: "); }));
}

TEST_F(MainViewModelSnapshotTest, AClipboardFailureKeepsTheFileAndSaysSo) {
  imaging_->failCopy = true;
  const std::optional<std::string> saved = Save();
  // The file is kept although the copy failed, so the path is still returned. The error message
  // takes the place of the toast.
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(std::filesystem::exists(*saved));
  EXPECT_EQ(vm_->ErrorMessage(), "Saved " + Stem() + ".png, but could not copy it: the clipboard is in use");
  EXPECT_FALSE(vm_->Toast());
}

TEST_F(MainViewModelSnapshotTest, WithoutImagingNothingIsWritten) {
  vm_->SetPhotoImaging(nullptr);
  EXPECT_FALSE(Save().has_value());
  EXPECT_EQ(vm_->ErrorMessage(), "Could not save the Snapshot: there is no Snapshot folder.");
  // The save gives up before it creates the folder.
  EXPECT_FALSE(std::filesystem::exists(snapshots_));
}

TEST_F(MainViewModelSnapshotTest, ThePhotoEditorListsANewSnapshotFolder) {
  const std::shared_ptr<PhotoViewModel> photo = vm_->Photo();
  // Asking again returns the same editor, so `photo` stays the one that later folder changes
  // reach.
  EXPECT_EQ(vm_->Photo(), photo);
  const std::filesystem::path chosen = folder_ / "Chosen";
  std::filesystem::create_directories(chosen);
  WritePng(chosen / "a.png", 1, 1, {0, 0, 255, 255});

  raised_.clear();
  // Blank text and the folder already in use both count as no change.
  for (const std::string& ignored : {std::string("  "), snapshots_.string()}) vm_->SetSnapshotFolder(ignored);
  EXPECT_TRUE(raised_.empty());
  // The default folder does not exist yet, so there is nothing to list.
  EXPECT_EQ(photo->Strip()->Count(), 0u);

  vm_->SetSnapshotFolder(chosen.string());
  EXPECT_EQ(vm_->Preferences()->SnapshotFolder, chosen.string());
  EXPECT_EQ(std::count(raised_.begin(), raised_.end(), "SnapshotFolder"), 1);
  ASSERT_EQ(photo->Strip()->Count(), 1u);
  EXPECT_EQ(photo->Strip()->Items()[0]->Name, "a.png");

  // The photo editor's errors reach the error bar.
  photo->OpenFileAsync(chosen / "notes.txt");
  // The task of OpenFileAsync is not awaited above, so PendingWork is what waits for its outcome.
  Run(photo->PendingWork());
  EXPECT_EQ(vm_->ErrorMessage(), "Photo opens PNG, JPEG, WebP, BMP and GIF pictures, not notes.txt.");
}

// Uses the base fixture, because the snapshot fixture sets an imaging service in its constructor.
TEST_F(MainViewModelTest, ThePhotoEditorNeedsTheImagingService) {
  try {
    vm_->NewPhoto();
    // Reached only when nothing was thrown. An exception of another type passes the handler by and
    // fails the test through the framework.
    ADD_FAILURE() << "made without imaging";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Photo needs PhotoImaging.");
  }
}

TEST_F(MainViewModelSnapshotTest, ToolTipsNameThePresentHotkeys) {
  struct Case {
    const char* Name;
    std::map<std::string, Hotkey> Keys;
    std::string Snapshot;
    std::string GrabText;
  };
  // The map holds changes only. A missing key keeps its default, while an empty Hotkey takes the
  // keys away, and the tool tip then ends without parentheses.
  const Case cases[] = {
      {"defaults",
       {},
       "Take a Snapshot: drag around a part of the screen (Ctrl+Alt+W)",
       "Copy the text in a part of the screen (Ctrl+Alt+R)"},
      {"changed and emptied",
       {{"Snapshot", Hotkey{Hotkey::kCtrl | Hotkey::kShift, 'S'}}, {"CaptureText", Hotkey{}}},
       "Take a Snapshot: drag around a part of the screen (Ctrl+Shift+S)",
       "Copy the text in a part of the screen"},
  };
  for (const Case& c : cases) {
    // Emptied in each round, so the check below sees only what this change raised.
    raised_.clear();
    vm_->ChangeHotkeys(HotkeySettings{std::make_shared<const std::map<std::string, Hotkey>>(c.Keys)});
    EXPECT_TRUE(WasRaised("SnapshotButtonToolTip") && WasRaised("GrabTextButtonToolTip")) << c.Name;
    EXPECT_EQ(vm_->SnapshotButtonToolTip(), c.Snapshot) << c.Name;
    EXPECT_EQ(vm_->GrabTextButtonToolTip(), c.GrabText) << c.Name;
  }
}

}  // namespace
}  // namespace pelmorant::testing
