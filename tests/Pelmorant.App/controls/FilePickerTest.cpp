/*
 * Checks that the file and folder pickers turn a choice or a cancel in Qt's own dialog into the
 * task's result. Each test starts a pick, which leaves the task waiting, finds the dialog in the
 * window, sets its selection and accepts or rejects it, then runs the scene until the task is
 * done. The home folder is redirected to a temporary one, so the starting folders do not depend on
 * the machine.
 */
#include "Pelmorant.App/controls/FilePicker.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QUrl>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/ControlsScene.h"
#include "support/Files.h"
#include "support/RunEventsUntil.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ControlsScene;
using testing::TempFolder;

// Qt's own picker once it is open over the window (the offscreen platform offers no desktop
// dialog): a popup of the window, found by its type.
QObject* OpenPicker(const ControlsScene& scene, const char* type) {
  // Stays null if no visible dialog of that type turns up before the wait ends, so callers have to
  // check the result. Visibility matters because a dialog that was closed earlier may still exist
  // as a child of the window.
  QObject* picker = nullptr;
  testing::RunEventsUntil([&] {
    for (QObject* object : scene.Window().findChildren<QObject*>()) {
      if (object->inherits(type) && object->property("visible").toBool()) picker = object;
    }
    return picker != nullptr;
  });
  return picker;
}

// Chooses `path` in Qt's own file picker ("selectedFile") or folder picker ("selectedFolder").
void ChooseInPicker(const ControlsScene& scene, const char* type, const char* property,
                    const std::filesystem::path& path) {
  // A failed assertion ends only this helper and not the test that called it.
  QObject* picker = OpenPicker(scene, type);
  ASSERT_NE(picker, nullptr) << type;
  picker->setProperty(property, QUrl::fromLocalFile(QString::fromStdString(path.string())));
  // The selection is set beforehand because accepting reports whatever is selected at that moment.
  QMetaObject::invokeMethod(picker, "accept");
}

void CancelPicker(const ControlsScene& scene, const char* type) {
  QObject* picker = OpenPicker(scene, type);
  ASSERT_NE(picker, nullptr) << type;
  QMetaObject::invokeMethod(picker, "reject");
}

// Class names internal to Qt, matched as text. If Qt renames them, no dialog is found and the
// tests fail at the null check.
constexpr const char* kQtFilePicker = "QQuickFileDialogImpl";
constexpr const char* kQtFolderPicker = "QQuickFolderDialogImpl";

class FilePickerTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the path is ready and the file exists
  // before a picker opens.
  FilePickerTest() { testing::WriteText(talk_, "video"); }

  // The order of these members matters: the folder comes first because the path and the
  // environment are built from it, and the environment is set before the scene and the picker are
  // made.
  TempFolder folder_;
  const std::filesystem::path talk_ = folder_ / "Videos" / "talk.mp4";
  testing::ScopedEnvironment home_{{"HOME", folder_.Path().string()},
                                   {"XDG_CONFIG_HOME", (folder_ / ".config").string()}};
  ControlsScene scene_{"#EEF0F5"};
  FilePicker picker_{scene_.Ui()};
};

TEST(FilePickerStaticTest, LocationsAreTheUsersFoldersAndFileTypesOneFilter) {
  TempFolder home;
  // The configuration folder is redirected as well, since a user's own settings there can rename
  // or move folders such as Documents.
  testing::ScopedEnvironment environment{{"HOME", home.Path().string()},
                                         {"XDG_CONFIG_HOME", (home / ".config").string()}};
  const std::vector<std::pair<PickerLocation, std::filesystem::path>> locations = {
      {PickerLocation::DocumentsLibrary, home / "Documents"},
      {PickerLocation::ComputerFolder, home.Path()},
      {PickerLocation::Desktop, home / "Desktop"},
      {PickerLocation::PicturesLibrary, home / "Pictures"},
      {PickerLocation::VideosLibrary, home / "Videos"}};
  for (const auto& [location, folder] : locations) EXPECT_EQ(FilePicker::FolderOf(location), folder);
  EXPECT_EQ(FilePicker::NameFilter({".mp4", ".mov", ".webm"}), "Files (*.mp4 *.mov *.webm)");
  // A lone star and an empty list both lead to the filter that shows every file.
  EXPECT_EQ(FilePicker::NameFilter({"*"}), "Files (*)");
  EXPECT_EQ(FilePicker::NameFilter({}), "Files (*)");
}

TEST_F(FilePickerTest, AChosenFileComesBackAsItsPath) {
  // The outer optional tells whether the task has ended, the inner one whether anything was
  // chosen.
  std::optional<std::optional<std::filesystem::path>> chosen;
  scene_.Start(picker_.PickFileAsync(scene_.Window(), PickerLocation::VideosLibrary, {".mp4"}), chosen);
  const QObject* opened = OpenPicker(scene_, kQtFilePicker);
  ASSERT_NE(opened, nullptr);
  // Read while the dialog is still open: it must start in the Videos folder, which is where the
  // test file lies.
  EXPECT_EQ(opened->property("currentFolder").toUrl().toLocalFile().toStdString(), talk_.parent_path().string());
  EXPECT_FALSE(scene_.Picture("file-picker").isNull());
  ChooseInPicker(scene_, kQtFilePicker, "selectedFile", talk_);
  scene_.RunUntilDone();
  EXPECT_EQ(chosen, std::optional<std::filesystem::path>(talk_));

  scene_.Start(picker_.PickFileAsync(scene_.Window(), PickerLocation::VideosLibrary, {".mp4"}), chosen);
  CancelPicker(scene_, kQtFilePicker);
  scene_.RunUntilDone();
  // The extra wrapping is needed: a bare empty optional would compare as a task that has not
  // ended.
  EXPECT_EQ(chosen, std::make_optional(std::optional<std::filesystem::path>()));  // ended, with none
}

TEST_F(FilePickerTest, AChosenFolderComesBackAsItsPath) {
  std::optional<std::optional<std::filesystem::path>> chosen;
  scene_.Start(picker_.PickFolderAsync(scene_.Window(), PickerLocation::ComputerFolder), chosen);
  // The folder picked is the starting folder itself, which must come back as it is and not as its
  // parent.
  ChooseInPicker(scene_, kQtFolderPicker, "selectedFolder", folder_.Path());
  scene_.RunUntilDone();
  EXPECT_EQ(chosen, std::optional<std::filesystem::path>(folder_.Path()));

  scene_.Start(picker_.PickFolderAsync(scene_.Window(), PickerLocation::ComputerFolder), chosen);
  CancelPicker(scene_, kQtFolderPicker);
  scene_.RunUntilDone();
  EXPECT_EQ(chosen, std::make_optional(std::optional<std::filesystem::path>()));  // ended, with none
}

TEST_F(FilePickerTest, FilesComeBackAsPathsAndTheMissingSuggestedFolderIsMadeFirst) {
  const std::filesystem::path suggested = folder_ / "Footage" / "New";
  std::optional<std::vector<std::filesystem::path>> chosen;
  scene_.Start(picker_.PickFilesAsync(scene_.Window(), suggested, {".mp4"}, true), chosen);
  // Checked before the dialog is answered, so the folder, including its missing parent, is made
  // when the pick starts and not after a choice.
  EXPECT_TRUE(std::filesystem::is_directory(suggested));
  ChooseInPicker(scene_, kQtFilePicker, "selectedFile", talk_);
  scene_.RunUntilDone();
  EXPECT_EQ(chosen, std::vector<std::filesystem::path>{talk_});

  // Without a suggested folder the pick must still open. A cancel gives an empty list here, so one
  // optional is enough to tell it from a task still running.
  scene_.Start(picker_.PickFilesAsync(scene_.Window(), std::nullopt, {".mp4"}, false), chosen);
  CancelPicker(scene_, kQtFilePicker);
  scene_.RunUntilDone();
  EXPECT_EQ(chosen, std::vector<std::filesystem::path>{});
}

}  // namespace
}  // namespace pelmorant
