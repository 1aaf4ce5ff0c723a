/*
 * Checks the parts of the main view model that its features share: saved preferences, bindable
 * members, toasts, the error text, background work and lifetime. The preference tests compare the
 * view model with app.json in folder_, by reloading it, by its bytes or by its inode. The binding
 * test goes through the member table as a window would. The last tests drop vm_ while work is
 * queued or running and use a weak pointer to see when the object really dies.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

using MainViewModelCoreTest = MainViewModelTest;

// Reads in binary mode so that nothing is translated and two results can be compared byte for
// byte. A file that cannot be opened gives an empty string.
std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The inode shows whether a save took place, even if the contents were the same. A save puts a new
// file in place of the old one, so the number changes; setting a choice to the value it already
// has must leave it alone.
TEST_F(MainViewModelCoreTest, EachRealChangeOfAChoiceSavesAppJsonOnce) {
  Run(vm_->InitializeAsync());
  const auto appJson = folder_ / "app.json";
  EXPECT_FALSE(std::filesystem::exists(appJson)) << "starting writes nothing";

  vm_->SetStandInBorder(true);
  ASSERT_TRUE(std::filesystem::exists(appJson));
  ino_t inode = Inode(appJson);
  vm_->SetStandInBorder(true);
  EXPECT_EQ(Inode(appJson), inode) << "no change, no save";
  vm_->SetShowMeDuringStandIn(true);
  EXPECT_NE(Inode(appJson), inode) << "each save replaces the file";
  inode = Inode(appJson);
  vm_->SetShowMeDuringStandIn(false);
  EXPECT_NE(Inode(appJson), inode);

  const auto reloaded = AppPreferences::TryLoad(folder_.Path());
  ASSERT_TRUE(reloaded.Ok());
  EXPECT_TRUE(reloaded.Value().StandInBorder);
  EXPECT_FALSE(reloaded.Value().ShowMeDuringStandIn);
  EXPECT_FALSE(vm_->HasError());
}

TEST_F(MainViewModelCoreTest, SavedChoicesComeBackAtTheNextStart) {
  AppPreferences saved;
  saved.StandInBorder = true;
  saved.ShowMeDuringStandIn = true;
  // The file has to be on disk before InitializeAsync, which is the step that loads it.
  ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
  Run(vm_->InitializeAsync());
  EXPECT_TRUE(vm_->StandInBorder());
  EXPECT_TRUE(vm_->ShowMeDuringStandIn());
  EXPECT_EQ(vm_->Preferences(), saved);
  EXPECT_TRUE(WasRaised("StandInBorder"));
}

// The JSON breaks off in the middle of "true", so it cannot be parsed. Preferences() then stays
// empty for the session and acts as the mark that nothing may be saved, which keeps the user's
// damaged file as it was for a later repair.
TEST_F(MainViewModelCoreTest, ADamagedAppJsonIsNeverWrittenThatSession) {
  const auto appJson = folder_ / "app.json";
  std::ofstream(appJson, std::ios::binary) << "{\"standInBorder\": tru";
  const std::string damaged = Bytes(appJson);
  Run(vm_->InitializeAsync());
  ASSERT_TRUE(vm_->ErrorMessage());
  const std::string ending = " Pelmorant's own preferences will not be saved this session.";
  EXPECT_TRUE(vm_->ErrorMessage()->ends_with(ending)) << *vm_->ErrorMessage();
  // The message must be longer than its fixed ending, so some text about the cause has to stand in
  // front of it.
  EXPECT_GT(vm_->ErrorMessage()->size(), ending.size());
  EXPECT_EQ(vm_->Preferences(), std::nullopt);

  vm_->SetStandInBorder(true);
  vm_->SetShowMeDuringStandIn(true);
  AppPreferences other;
  other.RailTab = "Clips";
  // Goes past the setters and hands over a complete set of preferences directly; this way of
  // saving must leave the file alone too.
  vm_->SavePreferences(other);
  EXPECT_EQ(Bytes(appJson), damaged);
  EXPECT_EQ(vm_->Preferences(), std::nullopt);
  EXPECT_TRUE(vm_->StandInBorder()) << "the session still uses the choice";
}

TEST_F(MainViewModelCoreTest, AFailedSaveKeepsTheValueAndTheNextSaveWritesBothChanges) {
  Run(vm_->InitializeAsync());
  // The temporary file cannot be made: a folder has its name (root ignores permissions).
  std::filesystem::create_directory(folder_ / "app.json.tmp");
  vm_->SetStandInBorder(true);
  ASSERT_TRUE(vm_->ErrorMessage());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "app.json"));
  // The choice stays in the preferences in memory although the file was not written. That is why
  // the later save of a different choice can write both.
  EXPECT_TRUE(vm_->Preferences()->StandInBorder);

  std::filesystem::remove(folder_ / "app.json.tmp");
  vm_->SetShowMeDuringStandIn(true);
  const auto reloaded = AppPreferences::TryLoad(folder_.Path());
  ASSERT_TRUE(reloaded.Ok());
  EXPECT_TRUE(reloaded.Value().StandInBorder);
  EXPECT_TRUE(reloaded.Value().ShowMeDuringStandIn);
}

// The setup gives the optional members something to return: a selected clip and a toast. Their
// getters are thereby read with real objects behind them and not just as empty values.
TEST_F(MainViewModelCoreTest, AWindowReadsEveryMemberAndWritesTheToggles) {
  Run(vm_->InitializeAsync());
  Tick();
  ImportClip("Wave");
  SelectClip("Wave");
  vm_->ShowToast("Imported.");
  const BindMemberList& members = MainViewModel::BindableMembers();
  const BindObject bound = std::get<BindObject>(BindObjectOf(vm_));
  EXPECT_EQ(bound.Notifier, vm_.get());
  for (const BindMember& member : members.Members()) {
    EXPECT_NO_THROW(member.Get(bound.Object.get())) << member.Name;
  }
  // The result of Find is dereferenced without a check, so a name passed here must be in the
  // member table.
  const auto read = [&](std::string_view name) { return members.Members()[*members.Find(name)].Get(vm_.get()); };
  EXPECT_EQ(std::get<BindEnum>(read("Indicator")), (BindEnum{0, "Live"}));
  EXPECT_EQ(std::get<BindList>(read("Clips"))->Count(), 1u);
  EXPECT_EQ(std::get<BindObject>(read("SelectedClip")).Members, &ClipItemViewModel::BindableMembers());
  EXPECT_EQ(std::get<BindObject>(read("Toast")).Members, &ToastNotice::BindableMembers());
  EXPECT_EQ(std::get<BindBytes>(read("GhostFrame"))->size(), 3'110'400u);
  const BindMember& border = members.Members()[*members.Find("StandInBorder")];
  EXPECT_TRUE(border.Set(vm_.get(), BindValue(true)));
  EXPECT_TRUE(vm_->StandInBorder());
  // Set reports a value of the wrong type by returning false and does not convert it, so 1.0 is
  // not taken as true.
  EXPECT_FALSE(border.Set(vm_.get(), BindValue(1.0))) << "a number is no toggle";
}

// A toast is an event and not a state: the same text again makes a new notice and a second
// announcement, so a window can show it anew. The error text below works the other way round.
TEST_F(MainViewModelCoreTest, TheSameToastTwiceIsAnnouncedTwice) {
  EXPECT_TRUE(vm_->ShowToast("Saved."));
  const auto first = vm_->Toast();
  EXPECT_TRUE(vm_->ShowToast("Saved.", "/tmp/x.png"));
  EXPECT_EQ(raised_, (std::vector<std::string>{"Toast", "Toast"}));
  EXPECT_NE(vm_->Toast(), first);
  EXPECT_EQ(vm_->Toast()->Text, "Saved.");
  EXPECT_EQ(vm_->Toast()->Path, "/tmp/x.png");
}

// Two equal errors give a single pair of announcements, ErrorMessage and then HasError. TakeRaised
// also empties the record, so the second check sees only what clearing the error raised.
TEST_F(MainViewModelCoreTest, TheErrorBarAnnouncesOnlyChanges) {
  vm_->ShowError("Broken.");
  vm_->ShowError("Broken.");
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"ErrorMessage", "HasError"}));
  EXPECT_TRUE(vm_->HasError());
  vm_->SetErrorMessage(std::nullopt);
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"ErrorMessage", "HasError"}));
  EXPECT_FALSE(vm_->HasError());
}

TEST_F(MainViewModelCoreTest, ATrackedFailureGoesToTheShellsHandlerAndPendingWorkEnds) {
  std::vector<std::string> failures;
  vm_->SetUnobservedFailure([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      failures.emplace_back(e.what());
    }
  });
  vm_->Track([]() -> Task<> {
    throw std::runtime_error("lost in the background");
    // Never reached, but its presence makes the lambda a coroutine. Without it the exception would
    // leave the call itself, before Track had a task to watch.
    co_return;
  }());
  vm_->Track([]() -> Task<> { co_return; }());
  // PendingWork has to finish although one of the tracked tasks failed, and the handler must have
  // been called by then.
  Run(vm_->PendingWork());
  EXPECT_EQ(failures, std::vector<std::string>{"lost in the background"});
}

TEST_F(MainViewModelCoreTest, ADroppedViewModelRunsNothingOfWhatWasInFlight) {
  ShowWaveOnTheStandIn();
  // Work the view model queued: the list is told to show the selection again.
  vm_->SetSelectedClip(Row("Beach"));
  // Events in flight: raised by the engine and posted, not yet run.
  source_->Fail("gone");
  clocks_.Advance(333'333);
  engine_->RunTick();
  // The weak pointer must expire right at the reset, which proves that none of the queued
  // callbacks owns the view model. They still run afterwards, at least three of them, and have to
  // cope with its absence. The final count of 0 shows that new engine events no longer queue
  // anything for it.
  const std::weak_ptr<MainViewModel> weak = vm_;
  vm_.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_GE(ui_->RunPending(), 3);
  // Later events reach nobody.
  clocks_.Advance(333'333);
  engine_->RunTick();
  EXPECT_EQ(ui_->RunPending(), 0);
}

// The counterpart of the test above: a started operation does own the view model, so dropping the
// last outside pointer must not cut the import short. The object goes once the import ends, and
// the clip is in the engine.
TEST_F(MainViewModelCoreTest, AnOperationInFlightKeepsTheViewModelUntilItEnds) {
  Run(vm_->InitializeAsync());
  MakeNumberedClip(folder_ / "wave.mp4", 45);
  vm_->Track(vm_->ImportClipAsync(folder_ / "wave.mp4"));
  const std::weak_ptr<MainViewModel> weak = vm_;
  vm_.reset();
  EXPECT_FALSE(weak.expired());
  ui_->RunUntil([&] { return weak.expired(); });
  EXPECT_EQ(engine_->Clips().size(), 1u);
}

}  // namespace
}  // namespace pelmorant
