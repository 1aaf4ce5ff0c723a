/*
 * Takes footage through its life in the view model: added, relocated, removed, shown with a
 * thumbnail. An add passes from path checks to a probe by the fake engine, then to a row, a
 * thumbnail request and, when asked for, segments on the timeline. Tests read the outcome from
 * rows, error text, log, undo stack, saved project and the engine's recorded calls. The Hold
 * switches stop a probe or thumbnail midway and must be set before the action, so that the project
 * can change before a Finish or Fail call lets it go on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

#include "model/core/ObservableList.h"
#include "viewmodels/edit/EditBlockTestKit.h"
#include "viewmodels/edit/EditThumbnailPlan.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

using EditFootageTest = EditBlockTest;

// A tick is 100 ns, so this is 10'000'000, and a literal such as 5'000'000 below is half a second.
constexpr std::int64_t kSecond = kTicksPerSecond;

TEST_F(EditFootageTest, OneFileAddedTwiceOrSpelledAnotherWayIsOneFootage) {
  ShowVideoTab();
  const std::string clip = Media("clip.mp4");
  Add({clip, clip, (folder_ / "media" / "." / ".." / "media" / "clip.mp4").string()});
  EXPECT_EQ(FootageRowPaths(), (std::vector<std::string>{clip}));
  // Cleared so that the null check speaks for the second Add alone: repeating known footage is
  // accepted without a message.
  vm_->SetErrorMessage(std::nullopt);
  Add({clip});
  EXPECT_EQ(FootageRowPaths(), (std::vector<std::string>{clip}));
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  EXPECT_EQ(vm_->EditEmptyText(), "Double-click footage, or drag it onto the timeline.");
  EXPECT_EQ(SegmentCount(), 0u);
}

// Paths keep their letter case when compared. The test needs a file system that does so too, or
// both names would be one file on disk.
TEST_F(EditFootageTest, NamesInOtherLetterCaseAreOtherFilesWithTheirOwnThumbnails) {
  ShowVideoTab();
  const std::string upper = Media("A.mp4");
  const std::string lower = Media("a.mp4");
  Add({upper, lower});
  ASSERT_EQ(FootageRowPaths(), (std::vector<std::string>{upper, lower}));
  ASSERT_TRUE(FootageRow(upper)->Thumbnail);
  ASSERT_TRUE(FootageRow(lower)->Thumbnail);
  EXPECT_EQ(*FootageRow(upper)->Thumbnail, FakeEditEngine::ThumbnailOf(upper));
  EXPECT_EQ(*FootageRow(lower)->Thumbnail, FakeEditEngine::ThumbnailOf(lower));
  EXPECT_EQ(editEngine_->Thumbnails.size(), 2u);
}

// A refused path is turned away before the engine hears of it. The library check follows the path
// to its end, so going in directly, through `..` or through a symlink is refused alike, while
// Clips2 is accepted: comparing the text prefix "Clips" would not be enough.
TEST_F(EditFootageTest, ClipLibraryFilesFoldersAndPipesAreRefusedWithTheirReasons) {
  ShowVideoTab();
  fs::create_directories(folder_ / "Clips");
  std::ofstream(folder_ / "Clips" / "wave.mp4") << "clip";
  fs::create_directories(folder_ / "elsewhere");
  fs::create_directory_symlink(folder_ / "Clips", folder_ / "elsewhere" / "library");
  fs::create_directories(folder_ / "Clips2");
  std::ofstream(folder_ / "Clips2" / "fine.mp4") << "not the library";
  // A folder with a video's extension shows that the kind of file decides, not the name. It also
  // makes sure media exists for the pipe.
  fs::create_directories(folder_ / "media" / "folder.mp4");
  const std::string pipe = (folder_ / "media" / "pipe.mp4").string();
  // Opening a FIFO for reading normally waits until something opens it for writing, so a pipe
  // handed on to a reader could hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string Path;
    std::optional<std::string> Problem;  // none: added
  };
  const std::string library = "it is a Clip from the Clip Library, which stays out of Video";
  const Case cases[] = {
      {(folder_ / "Clips" / "wave.mp4").string(), "wave.mp4 was not added: " + library + "."},
      {(folder_ / "media" / ".." / "Clips" / "wave.mp4").string(), "wave.mp4 was not added: " + library + "."},
      {(folder_ / "elsewhere" / "library" / "wave.mp4").string(), "wave.mp4 was not added: " + library + "."},
      {(folder_ / "media" / "folder.mp4").string(), "folder.mp4 was not added: it is a folder."},
      {pipe, "pipe.mp4 was not added: it is not a regular file."},
      {(folder_ / "Clips2" / "fine.mp4").string(), std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Path);
    vm_->SetErrorMessage(std::nullopt);
    editEngine_->Calls.clear();
    Add({test.Path});
    if (test.Problem) {
      EXPECT_EQ(vm_->ErrorMessage(), test.Problem);
      EXPECT_TRUE(editEngine_->Calls.empty());
    } else {
      EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
      EXPECT_EQ(FootageRowPaths().back(), test.Path);
    }
  }
  EXPECT_EQ(FootageRowPaths().size(), 1u);
}

// Adding refuses a pipe, but a saved project can still name one. Its footage then counts as
// missing although something exists at the path, and the engine is asked for nothing.
TEST_F(EditFootageTest, APipeInAProjectShowsMissingAndReachesNoEngine) {
  const std::string pipe = (folder_ / "media" / "pipe.mp4").string();
  fs::create_directories(folder_ / "media");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const Project saved = SavedProject(
      "Piped", {Footage{.Id = "f1", .Path = pipe, .Length = TimeSpan(10 * kSecond), .Width = 640, .Height = 360}});
  Initialize(saved.Id);
  // Lets the work started by opening finish; otherwise the empty call list below could just mean
  // that nothing had run yet.
  Run(vm_->PendingWork());
  ASSERT_EQ(vm_->EditFootage()->Count(), 1u);
  EXPECT_TRUE(vm_->EditFootage()->Items()[0]->IsMissing);
  EXPECT_EQ(vm_->EditFootage()->Items()[0]->AccessibleName(), "pipe.mp4, missing");
  EXPECT_EQ(vm_->EditFootage()->Items()[0]->Thumbnail, nullptr);
  EXPECT_TRUE(editEngine_->Calls.empty());
}

TEST_F(EditFootageTest, TwoPlayableAndOneUnplayableArePlacedAndTheProblemShown) {
  ShowVideoTab();
  const std::string first = Media("first.mp4");
  const std::string broken = Media("notes.mp4");
  const std::string second = Media("second.mp4");
  // The first text is the reason shown to the user; the second is a detail that turns up in the
  // log, in brackets.
  editEngine_->Probes[broken] = FootageProbe::Refused("it is not a video or sound file Pelmorant can play", "x");
  Add({first, broken, second}, true);
  EXPECT_EQ(FootageRowPaths(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(vm_->ErrorMessage(), "notes.mp4 was not added: it is not a video or sound file Pelmorant can play.");
  EXPECT_EQ(SegmentCount(), 4u);  // each video with its sound
  // The batch is one undo step, not one for each file placed.
  EXPECT_EQ(vm_->EditHistoryOf(vm_->OpenProject()->Id).Undo.size(), 1u);
  EXPECT_EQ(Timeline::Items(ReloadedOpenProject()->Segments).size(), 4u);
  const std::vector<std::string> logged = Logged();
  EXPECT_NE(std::find(logged.begin(), logged.end(),
                      "Edit: " + broken + " is not Footage: it is not a video or sound file Pelmorant can play (x)"),
            logged.end());
}

// The message brings its own full stop, so those ending the failure's text are stripped first and
// "away..." comes out as "away."
TEST_F(EditFootageTest, AFailedProbeGivesItsMessageWithoutFullStops) {
  ShowVideoTab();
  const std::string clip = Media("clip.mp4");
  editEngine_->HoldProbes = true;
  Task<> adding = vm_->AddEditFootageAsync({clip}, false);
  bool done = false;
  // The task and the flag are parameters because those live in the coroutine's frame. Captures
  // would live in the temporary lambda, which is gone after this statement while the coroutine may
  // still be suspended. The flag refers to a local, so the test must run until it is set.
  StartDetached(
      [](Task<> task, bool& flag) -> Task<> {
        co_await std::move(task);
        flag = true;
      }(std::move(adding), done),
      [](std::exception_ptr) {});
  ui_->RunPending();
  editEngine_->FailProbe(clip, "The disk went away...");
  ui_->RunUntil([&] { return done; });
  EXPECT_EQ(vm_->ErrorMessage(), "clip.mp4 was not added: The disk went away.");
  EXPECT_TRUE(FootageRowPaths().empty());
}

// Locating swaps the path and keeps the Id, so segments still find their footage. The new file
// must match in kind and be long enough for those segments; a refusal leaves path and segments as
// they were.
TEST_F(EditFootageTest, LocatingChecksTheKindAndTheLength) {
  struct Case {
    const char* Name;
    FootageProbe Probe;
    const char* Problem;  // none: used
    std::int64_t SegmentTicks;
  };
  // The segment lasts 10 s. A file of 8 s is refused; one 300'000 ticks (0.03 s) short is used and
  // the segment shrinks to 99'700'000 ticks; one of 12 s leaves the segment at 10 s.
  const Case cases[] = {
      {"sound.mp3", FakeEditEngine::Sound(),
       "sound.mp3 was not used: it is a sound file, and old.mp4 is a video.", 10 * kSecond},
      {"short.mp4", FakeEditEngine::Video(8),
       "short.mp4 was not used: it is shorter than the Segments that use old.mp4.", 10 * kSecond},
      {"near.mp4", FakeEditEngine::Video(0, 1280, 720, 10 * kSecond - 300'000),
       nullptr, 10 * kSecond - 300'000},
      {"same.mp4", FakeEditEngine::Video(12), nullptr, 10 * kSecond},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    TempFolder data;
    const std::string old = (data / "old.mp4").string();
    const Result<> saved = ProjectFiles::Save(data / "Projects",
                       Project{.Id = "p1",
                               .Name = "Moved",
                               .Footage = std::make_shared<const std::vector<Footage>>(std::vector<Footage>{
                                   {.Id = "f1", .Path = old, .Length = TimeSpan(10 * kSecond), .Width = 1280,
                                    .Height = 720}}),
                               .Tracks = std::make_shared<const std::vector<Track>>(
                                   std::vector<Track>{{.Id = "t1", .Kind = TrackKind::Video}}),
                               .Segments = std::make_shared<const std::vector<Segment>>(std::vector<Segment>{
                                   {.Id = "s1", .FootageId = "f1", .TrackId = "t1",
                                    .Length = TimeSpan(10 * kSecond)}})});
    ASSERT_TRUE(saved.Ok());
    // The preferences name the project to open, so both must be on disk before the view model
    // initializes.
    AppPreferences preferences;
    preferences.EditProject = "p1";
    ASSERT_TRUE(preferences.Save(data.Path()).Ok());
    auto vm = MainViewModel::Create(host_, nullptr, data.Path(), data / "program", clock_, ui_, pool_);
    vm->SetEditEngine(editEngine_);
    Run(vm->InitializeAsync());
    ASSERT_TRUE(vm->EditFootage()->Items().at(0)->IsMissing);
    const std::string located = (data / test.Name).string();
    std::ofstream(located) << "moved";
    editEngine_->Probes[located] = test.Probe;
    bool used = false;
    Run([](Task<bool> locating, bool& result) -> Task<> { result = co_await std::move(locating); }(
        vm->LocateEditFootageAsync(*vm->EditFootage()->Items().at(0), located), used));
    EXPECT_EQ(used, test.Problem == nullptr);
    // Problem may be null, and a std::string must not be built from a null pointer, so the choice
    // comes first.
    EXPECT_EQ(vm->ErrorMessage(), test.Problem ? std::optional<std::string>(test.Problem) : std::nullopt);
    const ProjectFiles::Loaded reloaded = ProjectFiles::LoadAll(data / "Projects");
    ASSERT_TRUE(reloaded.Problems.empty());
    ASSERT_EQ(reloaded.Projects.size(), 1u);
    const Project& project = reloaded.Projects[0];
    EXPECT_EQ(Timeline::Items(project.Footage)[0].Path, test.Problem ? old : located);
    EXPECT_EQ(Timeline::Items(project.Segments)[0].Length.count(), test.SegmentTicks);
    EXPECT_EQ(Timeline::Items(project.Footage)[0].Id, "f1");
    EXPECT_EQ(vm->EditFootage()->Items().at(0)->IsMissing, test.Problem != nullptr);
    // Locating leaves no undo step, even when it succeeds.
    EXPECT_TRUE(vm->EditHistoryOf("p1").Undo.empty());
  }
}

// The picture is taken at one second or at half the length, whichever is earlier, and scaled to a
// longer side of 160. The table checks the arithmetic alone, the lines after it that the plan
// reaches the engine.
TEST_F(EditFootageTest, ThumbnailsAreTakenAtTheirTimeAndSize) {
  struct Case {
    std::int64_t LengthTicks;
    std::int32_t Width, Height;
    std::int64_t AtTicks;
    std::int32_t ThumbWidth, ThumbHeight;
  };
  // Half of 3 ticks rounds up to 2, and 5 by 3 grows to 160 by 160 * 3 / 5 = 96. A side that would
  // round to 0 becomes 1, sizes of 0 or less count as 1, and a negative length gives time 0. The
  // largest values would expose an overflow in the scaling.
  const Case cases[] = {
      {5'000'000, 1920, 1080, 2'500'000, 160, 90},
      {10 * kSecond, 1080, 1920, kSecond, 90, 160},
      {2 * kSecond, 1000, 1000, kSecond, 160, 160},
      {2 * kSecond - 1, 160, 1, 10'000'000, 160, 1},
      {3, 5, 3, 2, 160, 96},
      {-kSecond, 0, 0, 0, 160, 160},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int32_t>::max(), 1, kSecond, 160, 1},
      {kSecond, 1, std::numeric_limits<std::int32_t>::max(), 5'000'000, 1, 160},
      {kSecond, -7, 1080, 5'000'000, 1, 160},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.LengthTicks);
    const EditThumbnailPlan plan =
        ThumbnailPlanFor(Footage{.Length = TimeSpan(test.LengthTicks), .Width = test.Width, .Height = test.Height});
    EXPECT_EQ(plan.At.count(), test.AtTicks);
    EXPECT_EQ(plan.Width, test.ThumbWidth);
    EXPECT_EQ(plan.Height, test.ThumbHeight);
  }
  ShowVideoTab();
  const std::string clip = Media("half.mp4");
  editEngine_->Probes[clip] = FakeEditEngine::Video(0, 1080, 1920, 5'000'000);
  Add({clip});
  ASSERT_EQ(editEngine_->Thumbnails.size(), 1u);
  EXPECT_EQ(editEngine_->Thumbnails[0].At.count(), 2'500'000);
  EXPECT_EQ(editEngine_->Thumbnails[0].Width, 90);
  EXPECT_EQ(editEngine_->Thumbnails[0].Height, 160);
}

// A late thumbnail replaces its own row and leaves the neighbour the same object. The second is
// finished first, so matching results to rows by order of arrival would hit index 0.
TEST_F(EditFootageTest, ALateThumbnailReplacesOnlyItsRowOnce) {
  ShowVideoTab();
  const std::string first = Media("first.mp4");
  const std::string second = Media("second.mp4");
  const std::string sound = Media("sound.mp3");
  editEngine_->Probes[sound] = FakeEditEngine::Sound();
  editEngine_->HoldThumbnails = true;
  // The add completes while thumbnails are held, so rows do not wait for pictures. Sound asks for
  // none, hence two requests for three files.
  Run(vm_->AddEditFootageAsync({first, second, sound}, false));
  ASSERT_EQ(editEngine_->HeldThumbnails(), 2u);
  const auto firstRow = FootageRow(first);
  std::vector<ListChange> changes;
  vm_->EditFootage()->SubscribeListChanged([&](const ListChange& change) { changes.push_back(change); });
  editEngine_->FinishThumbnail(second);
  ui_->RunUntil([&] { return FootageRow(second)->Thumbnail != nullptr; });
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Kind, ListChangeKind::Replace);
  EXPECT_EQ(changes[0].Index, 1u);
  EXPECT_EQ(FootageRow(first), firstRow);
  editEngine_->FailThumbnail(first, "no picture");
  Run(vm_->PendingWork());
  EXPECT_EQ(changes.size(), 1u);
  const std::vector<std::string> logged = Logged();
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
    return line.starts_with("Edit: no thumbnail for " + first + ": ") && line.find("no picture") != std::string::npos;
  }));
  // A failed read is not tried again.
  vm_->RefreshEditFootage();
  Run(vm_->PendingWork());
  EXPECT_EQ(editEngine_->Thumbnails.size(), 2u);
}

// An add belongs to the project open when it began. If another is opened during the probe, the
// footage still joins the first, but the placing that was asked for is dropped.
TEST_F(EditFootageTest, AnotherProjectOpenedDuringAProbeStillGetsNothingPlaced) {
  ShowVideoTab();
  const std::string target = vm_->OpenProject()->Id;
  const std::string clip = Media("clip.mp4");
  editEngine_->HoldProbes = true;
  bool done = false;
  StartDetached(
      [](Task<> task, bool& flag) -> Task<> {
        co_await std::move(task);
        flag = true;
      }(vm_->AddEditFootageAsync({clip}, true), done),
      [](std::exception_ptr) {});
  ui_->RunPending();
  ASSERT_TRUE(vm_->NewEditProject("Other"));
  editEngine_->FinishProbe(clip);
  ui_->RunUntil([&] { return done; });
  EXPECT_EQ(vm_->OpenProject()->Name, "Other");
  EXPECT_TRUE(FootageRowPaths().empty());
  EXPECT_TRUE(vm_->IsEditFootageOf(target, clip));
  EXPECT_TRUE(vm_->EditHistoryOf(target).Undo.empty());
}

// Neither add has made a row while its probe is held, so a duplicate has to be looked for again
// after the probe. The later add then places nothing either: two segments are one clip and its
// sound.
TEST_F(EditFootageTest, OverlappingAddsOfOnePathGiveOneFootageAndADeletedTargetGetsNothing) {
  ShowVideoTab();
  const std::string clip = Media("clip.mp4");
  editEngine_->HoldProbes = true;
  int done = 0;
  const auto start = [&](std::vector<std::string> paths) {
    StartDetached(
        [](Task<> task, int& count) -> Task<> {
          co_await std::move(task);
          ++count;
        }(vm_->AddEditFootageAsync(std::move(paths), true), done),
        [](std::exception_ptr) {});
    ui_->RunPending();
  };
  start({clip});
  start({clip});
  ASSERT_EQ(editEngine_->HeldProbes(), 2u);
  editEngine_->FinishProbe(clip);
  editEngine_->FinishProbe(clip);
  ui_->RunUntil([&] { return done == 2; });
  EXPECT_EQ(FootageRowPaths(), (std::vector<std::string>{clip}));
  EXPECT_EQ(SegmentCount(), 2u);

  const std::string late = Media("late.mp4");
  start({late});
  // With the tab shown, deleting the last project opens a new Untitled one. The late probe must
  // find its target gone and not fall back on the project now open.
  vm_->DeleteEditProject(*vm_->OpenEditProject());
  editEngine_->FinishProbe(late);
  ui_->RunUntil([&] { return done == 3; });
  EXPECT_EQ(vm_->OpenProject()->Name, "Untitled");
  EXPECT_TRUE(FootageRowPaths().empty());
}

// Removal takes the segments along in one undo step and leaves the file on disk; the prompt has
// its own wording for none, one and several.
TEST_F(EditFootageTest, RemovingFootageIsAnUndoStepAndItsPromptCountsSegments) {
  ShowVideoTab();
  const std::string clip = Media("clip.mp4");
  const std::string spare = Media("spare.mp4");
  Add({clip}, true);
  Add({spare});
  EXPECT_EQ(vm_->EditFootageRemovePrompt(*FootageRow(clip)),
            "clip.mp4 is taken out of the Project, with the 2 Segments that use it. The file itself is not touched.");
  EXPECT_EQ(vm_->EditFootageRemovePrompt(*FootageRow(spare)),
            "spare.mp4 is taken out of the Project. No Segments use it. The file itself is not touched.");
  EXPECT_EQ(MainViewModel::EditFootageRemoveText("x.mp4", 1),
            "x.mp4 is taken out of the Project, with the 1 Segment that uses it. The file itself is not touched.");
  EXPECT_TRUE(vm_->RemoveEditFootage(*FootageRow(clip)));
  EXPECT_EQ(FootageRowPaths(), (std::vector<std::string>{spare}));
  EXPECT_EQ(SegmentCount(), 0u);
  EXPECT_TRUE(fs::exists(clip));
  const auto& undo = vm_->EditHistoryOf(vm_->OpenProject()->Id).Undo;
  // The two steps are placing clip and removing it. Adding spare without placing it makes none.
  ASSERT_EQ(undo.size(), 2u);
  EXPECT_EQ(undo.back().After, *vm_->OpenProject());
  EXPECT_EQ(Timeline::Items(undo.back().Before.Segments).size(), 2u);
}

// Hours appear from 3600 s on, and minutes then take two digits: 3723 s is 3600 + 2 * 60 + 3, so
// 1:02:03.
TEST_F(EditFootageTest, TextsOfLengthsAndOfTheEmptyList) {
  const std::pair<std::int64_t, const char*> lengths[] = {
      {9, "0:09"}, {75, "1:15"}, {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}, {0, "0:00"}};
  for (const auto& [seconds, text] : lengths) EXPECT_EQ(MainViewModel::LengthText(TimeSpan(seconds * kSecond)), text);
  // One tick short of 10 s still reads 0:09, as parts of a second are cut off, not rounded.
  EXPECT_EQ(MainViewModel::LengthText(TimeSpan(9 * kSecond + 9'999'999)), "0:09");
  ShowVideoTab();
  EXPECT_EQ(vm_->EditEmptyText(), "Add footage to start.");
  Add({Media("clip.mp4")});
  EXPECT_EQ(vm_->EditEmptyText(), "Double-click footage, or drag it onto the timeline.");
  EXPECT_EQ(vm_->EditFootage()->Items()[0]->AccessibleName(), "clip.mp4, video, 0:10");
  Add({Media("placed.mp4")}, true);
  EXPECT_EQ(vm_->EditEmptyText(), "Double-click footage, or drag it onto the timeline.");
}

// Without an engine nothing can be probed, so adding is off and calling it anyway does nothing,
// while creating projects goes on working.
TEST_F(EditFootageTest, WithoutAnEngineNothingIsAddedButProjectsWork) {
  vm_->SetEditEngine(nullptr);
  ShowVideoTab();
  EXPECT_FALSE(vm_->CanAddEditFootage());
  Add({Media("clip.mp4")});
  EXPECT_TRUE(FootageRowPaths().empty());
  EXPECT_TRUE(vm_->NewEditProject("Second"));
}

// A recording gets its own project, named after the file without its extension, with the clip
// placed. If the probe refuses the file, the open project and the tab stay as they were and no new
// project is left in the list.
TEST_F(EditFootageTest, EditInVideoOpensARecordingAsANewProjectOnTheVideoTab) {
  ShowVideoTab();
  const std::string old = vm_->OpenProject()->Id;
  const std::string recording = Media("Pelmorant 2026-12-19 10-00-00.mp4");
  bool opened = false;
  Run([](Task<bool> editing, bool& result) -> Task<> { result = co_await std::move(editing); }(
      vm_->EditInVideoAsync(recording), opened));
  EXPECT_TRUE(opened);
  EXPECT_EQ(vm_->SelectedRailTab(), "Video");
  EXPECT_EQ(vm_->OpenProject()->Name, "Pelmorant 2026-12-19 10-00-00");
  EXPECT_EQ(FootageRowPaths(), (std::vector<std::string>{recording}));
  EXPECT_EQ(SegmentCount(), 2u);

  vm_->OpenEditProjectById(old);
  vm_->SetSelectedRailTab("Camera");
  const std::string broken = Media("broken.mp4");
  editEngine_->Probes[broken] = FootageProbe::Refused("it is not a video or sound file Pelmorant can play", "x");
  // Starts as true, so the false below has to come from the call.
  opened = true;
  Run([](Task<bool> editing, bool& result) -> Task<> { result = co_await std::move(editing); }(
      vm_->EditInVideoAsync(broken), opened));
  EXPECT_FALSE(opened);
  EXPECT_EQ(vm_->OpenProject()->Id, old);
  EXPECT_EQ(vm_->SelectedRailTab(), "Camera");
  EXPECT_EQ(ProjectNames(), (std::vector<std::string>{"Pelmorant 2026-12-19 10-00-00", "Untitled"}));
  EXPECT_EQ(vm_->ErrorMessage(), "broken.mp4 was not added: it is not a video or sound file Pelmorant can play.");
}

}  // namespace
}  // namespace pelmorant
