/*
 * Turns a command line into the checked options of one run. Parse works in three stages: the loop
 * collects the switches, the combination checks refuse what belongs to test runs only, and the
 * defaults are filled in last. So options may come in any order, and a refused command line has
 * made no folder. InstanceName then reads the finished options.
 */
#include "Pelmorant.App/shell/AppOptions.h"

#include <exception>

#include "model/feed/OutputFeedName.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/PrivateFolder.h"
#include "platform/core/SecureRandom.h"

namespace pelmorant {
namespace {

constexpr std::string_view kMinimizedOption = "--minimized";
constexpr std::string_view kTestPatternOption = "--test-pattern";
constexpr std::string_view kDataDirOption = "--data-dir";
constexpr std::string_view kSectionNameOption = "--section-name";
constexpr std::string_view kTestClipOption = "--test-clip";

// A fresh folder of this user only, for a test run's data.
Result<std::string> MakeTestDataFolder() {
  // The random part gives each test run its own folder name, so runs side by side do not share
  // data.
  const std::filesystem::path folder = KnownFolders::Temp() / ("pelmorant-test-" + SecureRandomHex32().substr(0, 8));
  try {
    EnsurePrivateFolder(folder);
  } catch (const std::exception& failure) {
    return Result<std::string>::Fail("Could not make the test run's data folder " + folder.string() + ": " +
                                     failure.what());
  }
  return Result<std::string>::Success(folder.string());
}

}  // namespace

std::string AppOptions::InstanceName() const { return TestPattern && SectionName ? *SectionName : "Pelmorant"; }

Result<AppOptions> AppOptions::Parse(std::span<const std::string> arguments,
                                     const std::filesystem::path& defaultDataFolder) {
  AppOptions options;
  std::optional<std::string> dataDir;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == kMinimizedOption) {
      options.Minimized = true;
    } else if (argument == kTestPatternOption) {
      options.TestPattern = true;
    } else if ((argument == kDataDirOption || argument == kSectionNameOption || argument == kTestClipOption) &&
               i + 1 < arguments.size()) {
      // Taking the value moves the index on, so the loop does not read it as an option. It is
      // taken as it stands: "--data-dir --minimized" names a folder "--minimized". A repeated
      // option keeps its last value.
      const std::string& value = arguments[++i];
      if (argument == kDataDirOption) {
        dataDir = value;
      } else if (argument == kSectionNameOption) {
        options.SectionName = value;
      } else {
        options.TestClip = value;
      }
    } else {
      // An option that needs a value but comes last lands here too, because nothing follows it.
      return Result<AppOptions>::Fail("Unknown or incomplete argument: " + argument);
    }
  }
  if (options.SectionName && !options.TestPattern) {
    return Result<AppOptions>::Fail(
        "--section-name is for test runs only (with --test-pattern): a real run makes its own random Output Feed "
        "name.");
  }
  if (options.TestClip && !options.TestPattern) {
    return Result<AppOptions>::Fail(
        "--test-clip is for test runs only (with --test-pattern): a real run shows the camera.");
  }
  if (options.SectionName && !OutputFeedName::IsValid(*options.SectionName)) {
    return Result<AppOptions>::Fail(
        "--section-name must be Pelmorant.OutputFeed. followed by 32 lowercase hex characters.");
  }
  if (dataDir) {
    options.DataFolder = *dataDir;
  } else if (options.TestPattern) {
    Result<std::string> folder = MakeTestDataFolder();
    if (!folder.Ok()) return Result<AppOptions>::Fail(*folder.Error());
    options.DataFolder = folder.Value();
  } else {
    options.DataFolder = defaultDataFolder.string();
  }
  std::error_code ignored;
  // A relative folder is resolved against the current directory; this overload reports a failure
  // in the error code instead of throwing.
  options.DataFolder = std::filesystem::absolute(options.DataFolder, ignored).string();
  // Comes after the validity check, which is for names from the command line. From here on a test
  // run has a name, so InstanceName tells it from a normal run.
  if (options.TestPattern && !options.SectionName) options.SectionName = OutputFeedName::New();
  return Result<AppOptions>::Success(std::move(options));
}

}  // namespace pelmorant
