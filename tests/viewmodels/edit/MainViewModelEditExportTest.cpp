/*
 * Drives the video export of the view model against a fake edit engine and checks the resulting
 * files, texts, toast and log. An export turns the project name and the day into a file name, lets
 * the engine write a part file in the recordings folder, and moves that to the first free name.
 * The fake can hold an export, fail it or write nothing, and a replaceable move function stands in
 * for trouble on the disk. Tests start from ReadyToExport, which makes the recordings folder and
 * places two clips.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "model/time/DateTimeOffset.h"
#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"
#include "support/Files.h"
#include "viewmodels/edit/EditTimelineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class EditExportTest : public EditTimelineTest {
 protected:
  bool HasLog(const std::string& start) {
    const std::vector<std::string> lines = Logged();
    return std::any_of(lines.begin(), lines.end(), [&start](const std::string& line) { return line.starts_with(start); });
  }
  // The first ten characters of an ISO 8601 time are the date, as in 2024-05-01. It comes from the
  // fixture's clock, so it agrees with the names the view model builds.
  std::string Today() const { return FormatIso8601(clock_->LocalNow()).substr(0, 10); }
  // Sorted because a directory is listed in no fixed order. Comparing the whole list also shows
  // that no part file stayed behind.
  std::vector<std::string> RecordingsFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(recordings_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Asserts only that the export started; how it ended has to be read from the status, the error
  // message or the files.
  void Export() {
    ASSERT_TRUE(vm_->ExportEdit());
    Run(vm_->PendingWork());
  }
};

// Characters that file names cannot carry everywhere become dashes, then spaces and dots at the
// ends go: "a/b: c." turns into "a-b- c". A tab is replaced and not trimmed, so "talk\t" gives
// "talk-". A name with nothing left, such as "...", falls back to "Video export", and letters
// outside ASCII stay as they are.
TEST(EditExportStemTest, NamesBecomeFileNames) {
  const struct {
    std::string Name, Stem;
  } cases[] = {{"a/b: c.", "a-b- c"},          {"...", "Video export"},   {"  talk  ", "talk"}, {"talk\t", "talk-"},
               {"x\x01y|z*", "x-y-z-"},        {"end. . ", "end"},        {"q?\"<>\\", "q-----"},
               {"", "Video export"},           {"Caf\xC3\xA9", "Caf\xC3\xA9"}};
  for (const auto& test : cases) EXPECT_EQ(MainViewModel::EditExportStem(test.Name), test.Stem) << test.Name;
}

TEST_F(EditExportTest, TwoExportsOnOneDayTakeTheNextNumber) {
  ReadyToExport();
  ASSERT_TRUE(vm_->RenameEditProject(*vm_->OpenEditProject(), "a/b: c."));
  EXPECT_TRUE(vm_->CanExportEdit());
  Export();
  const std::string first = "a-b- c " + Today() + ".mp4";
  EXPECT_EQ(vm_->EditExportedFile(), (recordings_ / first).string());
  EXPECT_EQ(vm_->EditExportStatus(), "Exported " + first);
  ASSERT_TRUE(vm_->Toast());
  EXPECT_EQ(vm_->Toast()->Path, vm_->EditExportedFile());
  EXPECT_EQ(ReadText(recordings_ / first), "video");
  Export();
  const std::string second = "a-b- c " + Today() + " (2).mp4";
  EXPECT_EQ(vm_->EditExportedFile(), (recordings_ / second).string());
  // The second file sorts first, because the space before "(2)" comes before the dot of ".mp4".
  EXPECT_EQ(RecordingsFiles(), (std::vector<std::string>{second, first}));
  EXPECT_FALSE(vm_->EditExporting());
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
}

TEST_F(EditExportTest, ExportNeedsSegmentsAndEveryFootageFile) {
  ReadyToExport();
  // This file is in the project but not on the timeline, and its absence still stops the export.
  const std::string unused = Media("unused.mp4");
  Add({unused});
  fs::remove(unused);
  EXPECT_FALSE(vm_->ExportEdit());
  EXPECT_EQ(vm_->ErrorMessage(), "Export needs every Footage file. Missing: unused.mp4. Locate or remove them first.");
  ASSERT_TRUE(vm_->NewEditProject("Empty"));
  EXPECT_FALSE(vm_->ExportEdit());
  EXPECT_EQ(vm_->ErrorMessage(), "There is nothing to export: place Footage on the timeline first.");
  // Both refusals come before the engine is asked for anything.
  EXPECT_TRUE(editEngine_->CallsOf("Export").empty());
}

TEST_F(EditExportTest, ACancelledExportLeavesNoFileAndNoToast) {
  ReadyToExport();
  editEngine_->HoldExports = true;
  ASSERT_TRUE(vm_->ExportEdit());
  EXPECT_TRUE(vm_->EditExporting());
  EXPECT_FALSE(vm_->CanExportEdit());
  // One export at a time: a second start is refused while the first runs.
  EXPECT_FALSE(vm_->ExportEdit());
  EXPECT_EQ(vm_->EditExportStatus(), "Exporting Untitled\u2026 0%");
  // The status shows 0% as soon as the export starts, but the job can be finished only once the
  // engine holds it.
  ui_->RunUntil([&] { return editEngine_->HeldExports() == 1; });
  vm_->CancelEditExport();
  editEngine_->FinishExport();
  Run(vm_->PendingWork());
  EXPECT_EQ(vm_->EditExportStatus(), "Export cancelled.");
  EXPECT_EQ(vm_->Toast(), nullptr);
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  EXPECT_EQ(vm_->EditExportedFile(), std::nullopt);
  EXPECT_TRUE(RecordingsFiles().empty());
  EXPECT_TRUE(vm_->CanExportEdit());
}

TEST_F(EditExportTest, FailuresBeforeAndAfterTheEncoderFinishedFailTheJob) {
  ReadyToExport();
  editEngine_->ExportFailure = "the encoder stopped";
  Export();
  EXPECT_EQ(vm_->ErrorMessage(), "The export failed: the encoder stopped");
  EXPECT_EQ(vm_->EditExportStatus(), std::nullopt);
  EXPECT_TRUE(HasLog("Edit export of Untitled failed: "));
  // A part file the engine left is logged and kept.
  const fs::path part = recordings_ / ("Untitled " + Today() + " (exporting).part");
  editEngine_->ExportFailure.reset();
  editEngine_->HoldExports = true;
  ASSERT_TRUE(vm_->ExportEdit());
  ui_->RunUntil([&] { return editEngine_->HeldExports() == 1; });
  // Written by the test in the engine's place, while the export is held, so that the file is there
  // when the job fails.
  std::ofstream(part) << "half";
  editEngine_->ExportFailure = "the encoder stopped";
  editEngine_->FinishExport();
  Run(vm_->PendingWork());
  EXPECT_TRUE(HasLog("Edit export: " + part.string() + " was left behind (the engine could not delete it)."));
  EXPECT_TRUE(fs::exists(part));
  // Otherwise the check for an empty folder at the end would find it.
  fs::remove(part);
  // The engine reported success without the file.
  vm_->SetErrorMessage(std::nullopt);
  editEngine_->HoldExports = false;
  editEngine_->ExportFailure.reset();
  // With no part file there is nothing to move. This counts as a failed export, not as a finished
  // one that could not be named.
  editEngine_->ExportWritesNothing = true;
  Export();
  ASSERT_TRUE(vm_->ErrorMessage());
  EXPECT_TRUE(vm_->ErrorMessage()->starts_with("The export failed: ")) << *vm_->ErrorMessage();
  EXPECT_EQ(vm_->EditExportedFile(), std::nullopt);
  EXPECT_TRUE(RecordingsFiles().empty());
}

TEST_F(EditExportTest, ANameTakenBeforeTheMoveGivesTheNextAndAFailedMoveKeepsThePartFile) {
  ReadyToExport();
  const std::string first = "Untitled " + Today() + ".mp4";
  // The hook takes the first name just before the real move, so MoveNoReplace refuses it and the
  // export goes on to "(2)".
  vm_->SetEditFileMove([&](const fs::path& source, const fs::path& target) {
    if (target.filename() == first) std::ofstream(target) << "another program's";
    MoveNoReplace(source, target);
  });
  Export();
  EXPECT_EQ(ReadText(recordings_ / first), "another program's");
  EXPECT_EQ(vm_->EditExportedFile(), (recordings_ / ("Untitled " + Today() + " (2).mp4")).string());

  vm_->SetEditFileMove([](const fs::path&, const fs::path&) { throw PlatformError("renameat2", EIO); });
  Export();
  const fs::path part = recordings_ / ("Untitled " + Today() + " (exporting).part");
  // The first two names exist by now, so the move was tried with "(3)". An error other than a
  // taken name ends the search, and the finished video stays in the part file.
  EXPECT_EQ(vm_->ErrorMessage(), "The export finished, but it could not be named Untitled " + Today() +
                                     " (3).mp4: " + SystemMessage(EIO) + ". It is kept as " + part.string() + ".");
  EXPECT_EQ(ReadText(part), "video");
  // The failed export clears the exported file, while the toast of the previous export stays.
  EXPECT_EQ(vm_->EditExportedFile(), std::nullopt);
  EXPECT_EQ(vm_->Toast()->Path, (recordings_ / ("Untitled " + Today() + " (2).mp4")).string());
}

TEST_F(EditExportTest, ProgressShowsWholePercentsThatSaturate) {
  ReadyToExport();
  editEngine_->HoldExports = true;
  ASSERT_TRUE(vm_->ExportEdit());
  // Percents are cut, not rounded, so 0.999 shows 99% and 100% appears only at the end. NaN counts
  // as 0, and values beyond the range of a 32-bit int stop at its limits: -1e12 would be -1e14
  // percent and shows -2147483648%.
  const struct {
    double Fraction;
    std::string Percent;
  } cases[] = {{0.999, "99%"},
               {1.0, "100%"},
               {std::nan(""), "0%"},
               {-1e12, "-2147483648%"},
               {1e300, "2147483647%"},
               {std::numeric_limits<double>::infinity(), "2147483647%"}};
  for (const auto& test : cases) {
    vm_->ShowEditExportProgress(test.Fraction);
    EXPECT_EQ(vm_->EditExportStatus(), "Exporting Untitled\u2026 " + test.Percent) << test.Fraction;
  }
  ui_->RunUntil([&] { return editEngine_->HeldExports() == 1; });
  editEngine_->FinishExport();
  Run(vm_->PendingWork());
  // Progress that arrives after the export has ended is refused.
  EXPECT_FALSE(vm_->ShowEditExportProgress(0.5));
}

TEST_F(EditExportTest, TheEstimateAndTheShrinkChoices) {
  const std::string wide = Media("wide.mp4");
  FootageProbe probe = FakeEditEngine::Video(60, 2560, 1080);
  probe.HasSound = false;
  // Set before the clip is added, so that the project takes the clip as 60 s long, 2560 by 1080
  // and without sound.
  editEngine_->Probes[wide] = probe;
  ReadyToExport();
  ASSERT_TRUE(vm_->NewEditProject("Wide"));
  Add({wide}, true);
  // Over 60 s this is 9,392,000 bits a second. The text counts a megabyte as 1,048,576 bytes:
  // 70,440,000 / 1,048,576 is about 67.2.
  EXPECT_EQ(vm_->EditExportEstimateBytes(), 70'440'000);
  EXPECT_EQ(vm_->EditExportEstimateText(), "Up to about 67.2 MB");

  // Indexes out of range move to the nearest choice: 7 becomes 3, the last one, and -1 becomes 0.
  // Both stay set for the plan below.
  vm_->SetShrinkResolutionIndex(7);
  EXPECT_EQ(vm_->ShrinkResolutionIndex(), 3);
  vm_->SetShrinkQualityIndex(-1);
  EXPECT_EQ(vm_->ShrinkQualityIndex(), 0);
  // Zero, negative and NaN sizes mean no size limit.
  for (const double megabytes : {0.0, -3.0, std::nan(""), -1e300}) {
    vm_->SetShrinkFitUnderMb(megabytes);
    EXPECT_EQ(vm_->ShrinkOptions().Megabytes, std::nullopt) << megabytes;
  }
  vm_->SetShrinkFitUnderMb(20);
  EXPECT_EQ(vm_->ShrinkOptions().Megabytes, 20.0);
  vm_->SetShrinkEditExport(true);
  // Worked out from the same options and the clip's own figures, so the test checks what the view
  // model passes on to the engine, not the plan's numbers.
  const ShrinkPlan plan = VideoShrink::Plan(vm_->ShrinkOptions(), 2560, 1080, 30, TimelineSeconds(60), false, std::nullopt);
  // The estimate adds 15 percent to the video bitrate and turns bits into bytes: 1,000,000 bits a
  // second would give 8,625,000 bytes for the 60 s.
  EXPECT_EQ(vm_->EditExportEstimateBytes(), std::llround(plan.VideoBitrate * 1.15 * 60 / 8));
  Export();
  ASSERT_EQ(editEngine_->ExportPlans.size(), 1u);
  EXPECT_EQ(editEngine_->ExportPlans[0], plan);
  ASSERT_TRUE(vm_->EditExportStatus());
  // After a shrunk export the status goes on after the file name, where a plain one ends with it.
  EXPECT_TRUE(vm_->EditExportStatus()->starts_with("Exported Wide " + Today() + ".mp4: ")) << *vm_->EditExportStatus();
}

}  // namespace
}  // namespace pelmorant
