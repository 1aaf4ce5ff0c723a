/*
 * Checks how projects are opened, created, renamed and deleted, and that the open project, the
 * rows, the stored preference and the files on disk stay in step. Project files are written first,
 * then Initialize reads them. Whether the Video tab is shown decides what happens when nothing is
 * open: a shown tab opens or makes a project, a hidden one leaves none. A change that cannot be
 * saved leaves list and open project as they were.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "viewmodels/edit/EditBlockTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

using EditProjectsTest = EditBlockTest;

// Sets the project file's write time `seconds` after a fixed moment.
void WrittenAt(const fs::path& folder, const Project& project, int seconds) {
  // Files saved in quick succession may carry the same time, which would leave "newest" undecided.
  // Just the order matters, since the epoch of file_time_type depends on the library.
  fs::last_write_time(ProjectFiles::PathOf(folder, project.Id),
                      fs::file_time_type(std::chrono::seconds(1'700'000'000 + seconds)));
}

TEST_F(EditProjectsTest, AStaleSavedProjectOpensNothingUntilTheVideoTabShows) {
  const Project older = SavedProject("Older");
  const Project newer = SavedProject("Newer");
  WrittenAt(ProjectsFolder(), older, 10);
  WrittenAt(ProjectsFolder(), newer, 20);
  // No saved project has this Id. Nothing is opened in its place until the tab shows; then the
  // most recently written project is, and the preference is corrected to it.
  Initialize("0123456789ab");
  EXPECT_FALSE(vm_->OpenProject());
  EXPECT_FALSE(vm_->OpenEditProject());
  EXPECT_EQ(vm_->EditEmptyText(), "No Project is open.");
  EXPECT_FALSE(vm_->CanAddEditFootage());
  vm_->SetEditShown(true);
  ASSERT_TRUE(vm_->OpenProject());
  EXPECT_EQ(vm_->OpenProject()->Name, "Newer");
  EXPECT_EQ(vm_->OpenEditProject()->Id, newer.Id);
  EXPECT_EQ(vm_->Preferences()->EditProject, newer.Id);
  EXPECT_EQ(ProjectNames(), (std::vector<std::string>{"Newer", "Older"}));
  EXPECT_EQ(vm_->EditEmptyText(), "Add footage to start.");
  EXPECT_TRUE(vm_->CanAddEditFootage());
}

TEST_F(EditProjectsTest, TheSavedProjectReopensAndWithoutProjectsUntitledIsMade) {
  const Project saved = SavedProject("Saved");
  Initialize(saved.Id);
  ASSERT_TRUE(vm_->OpenProject());
  EXPECT_EQ(vm_->OpenProject()->Id, saved.Id);

  vm_->SetEditShown(true);
  // Deleting the last project with the tab shown makes a new one, which is saved to its file at
  // once.
  vm_->DeleteEditProject(*vm_->OpenEditProject());
  ASSERT_TRUE(vm_->OpenProject());
  EXPECT_EQ(vm_->OpenProject()->Name, "Untitled");
  EXPECT_TRUE(fs::exists(ProjectFiles::PathOf(ProjectsFolder(), vm_->OpenProject()->Id)));
}

TEST_F(EditProjectsTest, NewProjectsTakeTheFirstFreeUntitledName) {
  struct Case {
    std::vector<std::string> Names;
    const char* Made;
  };
  // The plain name comes first, then numbers from 2, compared without regard to letter case.
  // "untitled 2" therefore blocks 2 and gives 3, while "UNTITLED" with "Untitled 3" leaves the gap
  // at 2 to be filled.
  const Case cases[] = {
      {{}, "Untitled"},
      {{"Untitled", "untitled 2"}, "Untitled 3"},
      {{"UNTITLED", "Untitled 3"}, "Untitled 2"},
      {{"Untitled 2"}, "Untitled"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Made);
    TempFolder data;
    auto vm = MainViewModel::Create(host_, nullptr, data.Path(), data / "program", clock_, ui_, pool_);
    for (const std::string& name : test.Names) ASSERT_TRUE(vm->NewEditProject(name));
    ASSERT_TRUE(vm->NewEditProject());
    EXPECT_EQ(vm->OpenProject()->Name, test.Made);
  }
}

// Spaces around a name are dropped before it is judged, so a name of spaces counts as empty: a
// rename keeps the old name and no project is created.
TEST_F(EditProjectsTest, NamesAreTrimmedAndABlankNameIsRefused) {
  ShowVideoTab();
  const auto row = vm_->OpenEditProject();
  EXPECT_TRUE(vm_->RenameEditProject(*row, "  Holiday  "));
  EXPECT_EQ(vm_->OpenProject()->Name, "Holiday");
  EXPECT_EQ(ReloadedOpenProject()->Name, "Holiday");
  EXPECT_FALSE(vm_->RenameEditProject(*vm_->OpenEditProject(), "   "));
  EXPECT_EQ(vm_->ErrorMessage(), "A Project needs a name.");
  EXPECT_EQ(vm_->OpenProject()->Name, "Holiday");
  EXPECT_FALSE(vm_->NewEditProject(" "));
  EXPECT_EQ(ProjectNames(), (std::vector<std::string>{"Holiday"}));
  EXPECT_EQ(MainViewModel::EditProjectDeletePrompt(*vm_->OpenEditProject()),
            "The Project \"Holiday\" is deleted. Its video and sound files are not touched.");
}

TEST_F(EditProjectsTest, DeletingKeepsOrClosesTheOpenProject) {
  struct Case {
    bool DeleteTheOpenOne;
    bool Shown;
    const char* OpenAfter;  // none: nullptr
  };
  // B was made last, so it is the open one. Deleting A leaves B open whether or not the tab shows.
  // Deleting B opens the remaining A if the tab shows; if not, nothing is open and the preference
  // is cleared, in memory and on disk.
  const Case cases[] = {{false, true, "B"}, {false, false, "B"}, {true, false, nullptr}, {true, true, "A"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.DeleteTheOpenOne) + " " + std::to_string(test.Shown));
    TempFolder data;
    AppPreferences preferences;
    ASSERT_TRUE(preferences.Save(data.Path()).Ok());
    auto vm = MainViewModel::Create(host_, nullptr, data.Path(), data / "program", clock_, ui_, pool_);
    vm->SetEditEngine(editEngine_);
    Run(vm->InitializeAsync());
    ASSERT_TRUE(vm->NewEditProject("A"));
    ASSERT_TRUE(vm->NewEditProject("B"));
    vm->SetEditShown(test.Shown);
    const auto open = vm->OpenEditProject();
    std::shared_ptr<EditProjectItem> other;
    for (const auto& row : vm->EditProjects()->Items()) {
      if (!row->IsOpen) other = row;
    }
    // Copied before the deletion, so the check of the file does not depend on the row afterwards.
    const std::string deletedId = test.DeleteTheOpenOne ? open->Id : other->Id;
    vm->DeleteEditProject(test.DeleteTheOpenOne ? *open : *other);
    EXPECT_FALSE(fs::exists(ProjectFiles::PathOf(data / "Projects", deletedId)));
    EXPECT_EQ(vm->EditProjects()->Count(), 1u);
    if (test.OpenAfter) {
      ASSERT_TRUE(vm->OpenProject());
      EXPECT_EQ(vm->OpenProject()->Name, test.OpenAfter);
      EXPECT_EQ(vm->Preferences()->EditProject, vm->OpenProject()->Id);
    } else {
      EXPECT_FALSE(vm->OpenProject());
      EXPECT_EQ(vm->Preferences()->EditProject, std::nullopt);
      EXPECT_EQ(AppPreferences::TryLoad(data.Path()).Value().EditProject, std::nullopt);
    }
  }
}

TEST_F(EditProjectsTest, UnreadableProjectFilesJoinTheErrorBar) {
  fs::create_directories(ProjectsFolder());
  // Unfinished JSON. The bad file is reported after the message already standing, and it does not
  // keep the good project from loading.
  std::ofstream(ProjectsFolder() / "broken.json") << "{";
  SavedProject("Fine");
  vm_->SetErrorMessage("Earlier.");
  Initialize();
  ASSERT_TRUE(vm_->ErrorMessage());
  EXPECT_TRUE(vm_->ErrorMessage()->starts_with("Earlier. ")) << *vm_->ErrorMessage();
  EXPECT_NE(vm_->ErrorMessage()->find("broken.json is corrupt"), std::string::npos) << *vm_->ErrorMessage();
  EXPECT_EQ(ProjectNames(), (std::vector<std::string>{"Fine"}));
}

TEST_F(EditProjectsTest, AFailedSaveKeepsTheListAndShowsTheMessage) {
  ShowVideoTab();
  const std::vector<std::string> before = ProjectNames();
  fs::remove_all(ProjectsFolder());
  // A plain file where the folder should be makes saving fail whatever the user's rights, which
  // removing write permission would not do for root.
  std::ofstream(ProjectsFolder()) << "in the way";
  EXPECT_FALSE(vm_->RenameEditProject(*vm_->OpenEditProject(), "Renamed"));
  ASSERT_TRUE(vm_->ErrorMessage());
  EXPECT_TRUE(vm_->ErrorMessage()->starts_with("Could not save ")) << *vm_->ErrorMessage();
  EXPECT_EQ(ProjectNames(), before);
  EXPECT_EQ(vm_->OpenProject()->Name, "Untitled");
  EXPECT_FALSE(vm_->NewEditProject("Other"));
  EXPECT_EQ(ProjectNames(), before);
}

TEST_F(EditProjectsTest, ChoosingAnotherRowOpensItAndTheOpenRowChangesNothing) {
  ShowVideoTab();
  ASSERT_TRUE(vm_->NewEditProject("Second"));
  const auto second = vm_->OpenEditProject();
  EXPECT_EQ(second->Name, "Second");
  EXPECT_EQ(second->AccessibleName(), "Second, open");
  std::shared_ptr<EditProjectItem> first;
  for (const auto& row : vm_->EditProjects()->Items()) {
    if (!row->IsOpen) first = row;
  }
  // Drops the notifications raised so far, so that the next check sees just the two calls after
  // it. Choosing the open row or null raises nothing, and null does not close the project.
  TakeRaised();
  vm_->SetOpenEditProject(second);
  vm_->SetOpenEditProject(nullptr);
  EXPECT_FALSE(WasRaised("OpenEditProject"));
  vm_->SetOpenEditProject(first);
  EXPECT_TRUE(WasRaised("OpenEditProject"));
  EXPECT_EQ(vm_->OpenProject()->Name, "Untitled");
}

}  // namespace
}  // namespace pelmorant
