#include "engine/update/UpdateHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/update/UpdatePackages.h"
#include "model/json/JsonContext.h"
#include "model/json/JsonFile.h"
#include "support/Files.h"
#include "support/Sha256Text.h"
#include "support/TempFolder.h"
#include "support/ZipBuilder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::Sha256Text;
using testing::WriteText;
using testing::ZipBuilder;

class UpdateHookTest : public ::testing::Test {
 protected:
  UpdateHookTest() {
    WriteText(temp_ / "prefix" / "bin" / "pelmorant", "old program");
    WriteText(temp_ / "prefix" / "share" / "kept.txt", "kept");
  }

  fs::path Package(const std::string& bytes) const {
    WriteText(temp_ / "packages" / "pelmorant-1.0.0.zip", bytes);
    return temp_ / "packages" / "pelmorant-1.0.0.zip";
  }

  bool PrefixAsItWas() const {
    return ReadText(temp_ / "prefix" / "bin" / "pelmorant") == "old program" &&
           ReadText(temp_ / "prefix" / "share" / "kept.txt") == "kept" &&
           !fs::exists(temp_ / "prefix" / ".pelmorant-update");
  }

  testing::TempFolder temp_;
};

TEST_F(UpdateHookTest, PutsEveryFileOfTheArchiveInPlace) {
  const std::string zip = ZipBuilder()
                              .File("bin/pelmorant", "new program", 0100755)
                              .File("bin/camera/libpelmorant-camera.so", "new library")
                              .Bytes();
  const Result<> applied = UpdateHook::Apply(Package(zip), Sha256Text(zip), temp_ / "prefix");
  ASSERT_TRUE(applied.Ok()) << applied.ToString();
  EXPECT_EQ(ReadText(temp_ / "prefix" / "bin" / "pelmorant"), "new program");
  EXPECT_NE(fs::status(temp_ / "prefix" / "bin" / "pelmorant").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(ReadText(temp_ / "prefix" / "bin" / "camera" / "libpelmorant-camera.so"), "new library");
  EXPECT_EQ(ReadText(temp_ / "prefix" / "share" / "kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(temp_ / "prefix" / ".pelmorant-update"));
}

TEST_F(UpdateHookTest, LeavesThePrefixAsItWasWhenAnythingIsWrongBeforeTheFirstRename) {
  const std::string climbing = ZipBuilder().File("bin/pelmorant", "new").File("../outside", "x").Bytes();
  const std::string absolute = ZipBuilder().File("/etc/evil", "x").Bytes();
  const std::string linked = ZipBuilder().File("bin/pelmorant", "/bin/sh", 0120777).Bytes();
  const std::string good = ZipBuilder().File("bin/pelmorant", "new").Bytes();
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Digest;
  } cases[] = {
      {"a ../ entry", climbing, Sha256Text(climbing)},  {"an absolute entry", absolute, Sha256Text(absolute)},
      {"a link", linked, Sha256Text(linked)},           {"another digest", good, Sha256Text("other bytes")},
      {"no zip", "not a zip", Sha256Text("not a zip")},
  };
  for (const auto& c : cases) {
    const Result<> applied = UpdateHook::Apply(Package(c.Bytes), c.Digest, temp_ / "prefix");
    EXPECT_FALSE(applied.Ok()) << c.Name;
    EXPECT_TRUE(applied.Error()->starts_with("The update was not applied: ")) << *applied.Error();
    EXPECT_TRUE(PrefixAsItWas()) << c.Name;
    EXPECT_FALSE(fs::exists(temp_ / "outside")) << c.Name;
    EXPECT_TRUE(fs::exists(temp_ / "packages" / "pelmorant-1.0.0.zip")) << c.Name;
  }
}

TEST_F(UpdateHookTest, ItsCommandLineReadsBack) {
  const UpdateHook::Request request{.WaitFor = 4242,
                                    .Archive = "/data/packages/pelmorant-1.0.0.zip",
                                    .Sha256 = std::string(64, 'b'),
                                    .Prefix = "/opt/Pelmorant",
                                    .Restart = fs::path("/opt/Pelmorant/bin/pelmorant"),
                                    .RestartArguments = {"--data-dir", "/a b"}};
  const std::vector<std::string> line = request.CommandLine();
  ASSERT_EQ(line.front(), UpdateHook::Argument);
  const std::optional<UpdateHook::Request> back = UpdateHook::Request::Parse(std::span(line).subspan(1));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->CommandLine(), line);
  const std::vector<std::string> wrong[] = {
      {}, {"x", "a", "d", "p"}, {"1", "a", "d", "p", "--other", "q"}, {"1", "a", "d", "p", "--restart"}};
  for (const auto& arguments : wrong) EXPECT_FALSE(UpdateHook::Request::Parse(arguments).has_value());
  EXPECT_EQ(UpdateHook::Run(std::vector<std::string>{"nonsense"}), 2);
}

TEST(UpdatePackagesTest, KeepsOnlyANewerPackageWithItsDigest) {
  const testing::TempFolder temp;
  const UpdatePackages packages(temp / "packages");
  const std::string zip = ZipBuilder().File("bin/pelmorant", "new").Bytes();
  const UpdateRelease release{"1.2.0", "https://example.invalid/p.zip", static_cast<std::int64_t>(zip.size()),
                              Sha256Text(zip)};
  const auto record = [&](const UpdateRelease& r, const std::string& bytes) {
    WriteText(packages.ArchiveFor(r), bytes);
    ASSERT_TRUE(JsonFile::Save(packages.RecordPath(), r, CoreJson.Describe<UpdateRelease>()).Ok());
  };
  const struct {
    const char* Name;
    const char* Current;
    std::string Bytes;
    bool Kept;
  } cases[] = {{"newer", "1.1.0", zip, true},
               {"the same version", "1.2.0", zip, false},
               {"older", "2.0.0", zip, false},
               {"damaged", "1.1.0", zip + "x", false}};
  for (const auto& c : cases) {
    record(release, c.Bytes);
    const std::optional<UpdateRelease> pending = packages.Pending(SemanticVersion::Parse(c.Current).value());
    EXPECT_EQ(pending.has_value(), c.Kept) << c.Name;
    EXPECT_EQ(fs::exists(packages.ArchiveFor(release)), c.Kept) << c.Name;
    EXPECT_EQ(fs::exists(packages.RecordPath()), c.Kept) << c.Name;
  }
  EXPECT_FALSE(packages.Pending(SemanticVersion{}).has_value());
}

}  // namespace
}  // namespace pelmorant
