/*
 * Checks how command-line arguments become AppOptions: the values read, the error reported for bad
 * input, and the private folder and feed name that a test run gets when it names none. The tables
 * compare a whole result or a whole message, so a change of wording or of the order of checks
 * shows up here. The fixture points TMPDIR at its own folder, because parsing a test run without a
 * data folder creates one on disk.
 */
#include "Pelmorant.App/shell/AppOptions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "model/feed/OutputFeedName.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TempFolder;

// The accepted form is the prefix and 32 lowercase hex characters, here the 16 digits twice; the
// same digits in upper case are refused in a case below.
const std::string kValidSection = "Pelmorant.OutputFeed.0123456789abcdef0123456789abcdef";

class AppOptionsTest : public ::testing::Test {
 protected:
  // The second argument of AppOptions::Parse is the data folder used when the arguments name none
  // and the run is not a test run.
  Result<AppOptions> Parse(const std::vector<std::string>& arguments) const {
    return AppOptions::Parse(arguments, "/home/someone/.local/share/Pelmorant");
  }
  const TempFolder temp_;
  // Reads temp_, so it must stay declared after it.
  const ScopedEnvironment environment_{{"TMPDIR", temp_.Path().string()}};
};

TEST_F(AppOptionsTest, ReadsEachOption) {
  struct Case {
    std::vector<std::string> Arguments;
    AppOptions Expected;
  };
  const std::string cwd = fs::current_path().string();
  // The cases fix these rules: a relative data folder is joined to the current folder, while the
  // clip's path stays as given; the last --data-dir wins; and an option that needs a value takes
  // the next argument whatever it looks like. So "--data-dir --minimized" names a folder called
  // --minimized and leaves Minimized false.
  const std::vector<Case> cases = {
      {{}, {.DataFolder = "/home/someone/.local/share/Pelmorant"}},
      {{"--minimized"}, {.Minimized = true, .DataFolder = "/home/someone/.local/share/Pelmorant"}},
      {{"--data-dir", "/srv/p"}, {.DataFolder = "/srv/p"}},
      {{"--data-dir", "relative"}, {.DataFolder = cwd + "/relative"}},
      {{"--data-dir", "/a", "--minimized", "--data-dir", "/b"}, {.Minimized = true, .DataFolder = "/b"}},
      {{"--data-dir", "--minimized"}, {.DataFolder = cwd + "/--minimized"}},
      {{"--test-pattern", "--section-name", kValidSection, "--data-dir", "/t", "--test-clip", "clip.mp4"},
       {.DataFolder = "/t", .TestPattern = true, .SectionName = kValidSection, .TestClip = "clip.mp4"}},
  };
  for (const Case& c : cases) {
    const Result<AppOptions> parsed = Parse(c.Arguments);
    ASSERT_TRUE(parsed.Ok()) << *parsed.Error();
    EXPECT_EQ(parsed.Value(), c.Expected);
  }
}

TEST_F(AppOptionsTest, ReportsTheFirstProblem) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Error;
  };
  // The order of the checks counts. Arguments are read from left to right, and the first one not
  // understood is named: "extra" before "--bogus". Without --test-pattern the section name is
  // reported before the clip, even when the clip comes first, and before its own format is looked
  // at, so "bad" gets the message about test runs.
  const std::vector<Case> cases = {
      {{"--data-dir"}, "Unknown or incomplete argument: --data-dir"},
      {{"--test-pattern", "--section-name"}, "Unknown or incomplete argument: --section-name"},
      {{"--test-pattern", "--test-clip"}, "Unknown or incomplete argument: --test-clip"},
      {{"--Minimized"}, "Unknown or incomplete argument: --Minimized"},
      {{"--minimized", "--install-camera", "result"}, "Unknown or incomplete argument: --install-camera"},
      {{"--minimized", "extra", "--bogus"}, "Unknown or incomplete argument: extra"},
      {{"--section-name", "x", "--test-clip", "y"},
       "--section-name is for test runs only (with --test-pattern): a real run makes its own random Output Feed "
       "name."},
      {{"--test-clip", "y", "--section-name", "bad"},
       "--section-name is for test runs only (with --test-pattern): a real run makes its own random Output Feed "
       "name."},
      {{"--test-clip", "y"}, "--test-clip is for test runs only (with --test-pattern): a real run shows the camera."},
      {{"--test-pattern", "--section-name", "Pelmorant.OutputFeed.0123456789ABCDEF0123456789ABCDEF"},
       "--section-name must be Pelmorant.OutputFeed. followed by 32 lowercase hex characters."},
  };
  for (const Case& c : cases) {
    const Result<AppOptions> parsed = Parse(c.Arguments);
    ASSERT_FALSE(parsed.Ok()) << c.Error;
    EXPECT_EQ(*parsed.Error(), c.Error);
  }
}

TEST_F(AppOptionsTest, ATestRunGetsItsOwnPrivateFolderAndOutputFeedName) {
  const Result<AppOptions> first = Parse({"--test-pattern"});
  const Result<AppOptions> second = Parse({"--test-pattern"});
  ASSERT_TRUE(first.Ok() && second.Ok());
  // The temporary path becomes part of a pattern, so its special characters are escaped first:
  // "/tmp/a.b" turns into "/tmp/a\.b". Without this a dot would match any character and a bracket
  // could break the pattern.
  const std::regex folder(std::regex_replace(temp_.Path().string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          "/pelmorant-test-[0-9a-f]{8}");
  EXPECT_TRUE(std::regex_match(first.Value().DataFolder, folder)) << first.Value().DataFolder;
  EXPECT_NE(first.Value().DataFolder, second.Value().DataFolder);
  struct stat st {};
  // Unlike stat, lstat does not follow a symbolic link, so the check below holds for a real folder
  // and not for a link to one.
  ASSERT_EQ(lstat(first.Value().DataFolder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type and keeps the permission, set-id and sticky bits; 0700 leaves
  // access to the owner alone.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_TRUE(first.Value().SectionName.has_value());
  EXPECT_TRUE(OutputFeedName::IsValid(*first.Value().SectionName));
  EXPECT_NE(first.Value().SectionName, second.Value().SectionName);
  // A test run's instance name is its feed name, so two test runs differ from each other and from
  // a normal run, which is called Pelmorant.
  EXPECT_EQ(first.Value().InstanceName(), *first.Value().SectionName);
  EXPECT_FALSE(first.Value().TestClip.has_value());
}

TEST_F(AppOptionsTest, ATestRunRefusesATemporaryFolderItCannotMakePrivate) {
  // The temporary folder is a file, so no folder can be made in it (root included).
  const ScopedEnvironment notAFolder{{"TMPDIR", (temp_ / "file").string()}};
  { std::ofstream(temp_ / "file") << "x"; }
  const Result<AppOptions> parsed = Parse({"--test-pattern"});
  ASSERT_FALSE(parsed.Ok());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the message is left open, as the folder's last part changes from run to run.
  EXPECT_EQ(parsed.Error()->rfind(
                "Could not make the test run's data folder " + (temp_ / "file").string() + "/pelmorant-test-", 0),
            0u)
      << *parsed.Error();
}

TEST_F(AppOptionsTest, InstanceNameAndTextForm) {
  const AppOptions normal{.DataFolder = "/d"};
  EXPECT_EQ(normal.InstanceName(), "Pelmorant");
  // Options without a value print as nothing after the equals sign, and flags print as True or
  // False with a capital.
  EXPECT_EQ(normal.ToString(),
            "AppOptions { Minimized = False, DataFolder = /d, TestPattern = False, SectionName = , TestClip = , "
            "InstanceName = Pelmorant }");
  const AppOptions test{
      .Minimized = true, .DataFolder = "/t", .TestPattern = true, .SectionName = kValidSection, .TestClip = "c.mp4"};
  EXPECT_EQ(test.ToString(), "AppOptions { Minimized = True, DataFolder = /t, TestPattern = True, SectionName = " +
                                 kValidSection + ", TestClip = c.mp4, InstanceName = " + kValidSection + " }");
}

}  // namespace
}  // namespace pelmorant
