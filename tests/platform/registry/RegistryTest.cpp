#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/core/PlatformError.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  Registry registry_{folder_ / "pelmorant" / "registry.json"};
};

TEST_F(RegistryTest, ValuesAreSetReadAndKeptBesideEachOther) {
  EXPECT_EQ(registry_.GetString("A\\B", ""), std::nullopt);
  registry_.SetStrings("A\\B", {{"", "default"}, {"Name", "one"}});
  registry_.SetStrings("A\\B", {{"Name", "two"}});
  registry_.SetStrings("A\\C", {{"Other", "x"}});
  EXPECT_EQ(registry_.GetString("A\\B", ""), "default");
  EXPECT_EQ(registry_.GetString("A\\B", "Name"), "two");
  EXPECT_EQ(registry_.GetString("A\\B", "Missing"), std::nullopt);
  EXPECT_EQ(Registry(registry_.File()).GetString("A\\C", "Other"), "x");
}

TEST_F(RegistryTest, DeletingATreeRemovesTheKeyAndTheKeysBelowItOnly) {
  registry_.SetStrings("A\\B", {{"", "1"}});
  registry_.SetStrings("A\\B\\C", {{"", "2"}});
  registry_.SetStrings("A\\BC", {{"", "3"}});
  registry_.DeleteTree("A\\B");
  EXPECT_EQ(registry_.GetString("A\\B", ""), std::nullopt);
  EXPECT_EQ(registry_.GetString("A\\B\\C", ""), std::nullopt);
  EXPECT_EQ(registry_.GetString("A\\BC", ""), "3");
  registry_.DeleteTree("Missing");
}

TEST_F(RegistryTest, ADamagedFileIsNeverOverwritten) {
  for (const char* damaged : {"{not json", "[]", "{\"A\": 1}", "{\"A\": {\"x\": 2}}"}) {
    testing::WriteText(registry_.File(), damaged);
    EXPECT_THROW(registry_.SetStrings("A", {{"", "x"}}), std::runtime_error) << damaged;
    EXPECT_THROW(registry_.GetString("A", ""), std::runtime_error) << damaged;
    EXPECT_EQ(testing::ReadText(registry_.File()), damaged);
  }
}

TEST_F(RegistryTest, FailuresNameNoPath) {
  testing::WriteText(folder_ / "file", "x");
  Registry blocked(folder_ / "file" / "pelmorant" / "registry.json");
  try {
    blocked.SetStrings("A", {{"", "x"}});
    FAIL() << "no error";
  } catch (const PlatformError& error) {
    EXPECT_EQ(std::string(error.what()).find(folder_.Path().string()), std::string::npos) << error.what();
  }
}

TEST_F(RegistryTest, TheMachineStoreLivesUnderTheSystemSettingsFolder) {
  EXPECT_EQ(Registry::InFolder(folder_.Path()).File(), folder_ / "pelmorant" / "registry.json");
  setenv("PELMORANT_SYSTEM_CONFIG", folder_.Path().c_str(), 1);
  EXPECT_EQ(Registry::Open(RegistryScope::LocalMachine).File(), folder_ / "pelmorant" / "registry.json");
  unsetenv("PELMORANT_SYSTEM_CONFIG");
  EXPECT_EQ(Registry::Open(RegistryScope::LocalMachine).File(), "/etc/pelmorant/registry.json");
  setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1);
  EXPECT_EQ(Registry::Open(RegistryScope::CurrentUser).File(), folder_ / "pelmorant" / "registry.json");
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace pelmorant
