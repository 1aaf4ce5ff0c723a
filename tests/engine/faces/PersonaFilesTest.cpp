/*
 * Checks the default Persona folders and that one process keeps to a single runtime folder.
 */
#include "engine/faces/PersonaFiles.h"

#include <gtest/gtest.h>

#include "engine/faces/PersonaModels.h"
#include "model/data/AppDataFolder.h"

namespace pelmorant {
namespace {

TEST(PersonaFilesTest, TheDefaultFoldersLieInTheDataFolder) {
  EXPECT_EQ(PersonaFiles::Default().Folder(), AppDataFolder::Default() / "FaceAi");
  EXPECT_EQ(PersonaFiles::Default().Models(), AppDataFolder::Default() / "FaceAi" / "models");
}

// One test, because the folder is recorded once per process.
TEST(PersonaModelsTest, TheRuntimeFolderIsRecordedOnceAndAnotherOneIsRefused) {
  // The two paths differ only in letter case and must still count as different folders.
  const std::filesystem::path first = "/opt/runtime-a", second = "/opt/Runtime-A";
  ASSERT_TRUE(PersonaModels::UseRuntime(first).Ok());
  // Naming the same folder again succeeds; only a different one is refused, and the first stays
  // recorded.
  EXPECT_TRUE(PersonaModels::UseRuntime(first).Ok());
  EXPECT_EQ(PersonaModels::UseRuntime(second).Error(),
            "Persona's runtime is already loaded from /opt/runtime-a; restart to use /opt/Runtime-A.");
  EXPECT_EQ(PersonaModels::RuntimeFolder(), first);
}

}  // namespace
}  // namespace pelmorant
