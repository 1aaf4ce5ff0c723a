#include "engine/install/CameraInstall.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/process/Programs.h"
#include "platform/registry/Registry.h"
#include "support/FakePrograms.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::LinePipe;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteFakeProgram;
using testing::WriteText;

// The key whose default value names the registered camera library.
constexpr const char* kCameraLibraryKey =
    "Software\\Classes\\CLSID\\{0a126789-dbf8-4cc7-9ea4-aa37fbdf4758}\\InprocServer32";

// The key as a JSON string's contents.
std::string JsonEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// A machine in a temporary folder: program files, system settings, the program with its
// "camera" folder, a fake camera host that registers by writing the machine's registry, and a
// fake modprobe. Each fake logs its arguments.
class CameraInstallTest : public ::testing::Test {
 protected:
  CameraInstallTest() {
    fs::create_directories(root_ / "opt");
    fs::create_directories(root_ / "run");
    WriteText(root_ / "app" / "bin" / "pelmorant", "program");
    WriteText(CameraSource() / "libpelmorant-camera.so", "library v3");
    WriteFakeProgram(CameraSource() / "pelmorant-camera-host",
                     "echo \"host $*\" >> '" + Log().string() + "'\n"
                     "code=$(cat '" + (root_ / "host-exit").string() + "' 2>/dev/null || echo 0)\n"
                     "[ \"$code\" = 0 ] || exit $code\n"
                     "registry='" + MachineRegistry().File().string() + "'\n"
                     "case \"$1\" in\n"
                     "  --register) mkdir -p \"$(dirname \"$registry\")\"\n"
                     "    library=$(printf %s \"$2\" | sed 's/[\\\\\"]/\\\\&/g')\n"
                     "    printf '{\"%s\": {\"\": \"%s\"}}\\n' '" + JsonEscaped(kCameraLibraryKey) +
                         "' \"$library\" > \"$registry\" ;;\n"
                     "  --unregister) rm -f \"$registry\" ;;\n"
                     "esac\n");
    WriteFakeProgram(root_ / "sbin" / "modprobe",
                     "echo \"modprobe $*\" >> '" + Log().string() + "'\n"
                     "[ \"$1\" = --dry-run ] && exit $(cat '" + (root_ / "dry-run-exit").string() +
                         "' 2>/dev/null || echo 0)\n"
                     "exit $(cat '" + (root_ / "load-exit").string() + "' 2>/dev/null || echo 0)\n");
  }

  CameraInstallLocations Locations() const {
    return {.ProgramFiles = root_ / "opt",
            .SystemConfig = root_ / "etc",
            .Program = root_ / "app" / "bin" / "pelmorant",
            .InstallPrefix = root_ / "app",
            .ScratchFolder = root_ / "run",
            .Modprobe = root_ / "sbin" / "modprobe"};
  }

  CameraInstall Install(const fs::path& pkexec = "/nonexistent/pkexec") const {
    return CameraInstall(Locations(), Elevation(pkexec));
  }

  // Registers `library` as the camera library.
  void Register(const fs::path& library) { MachineRegistry().SetStrings(kCameraLibraryKey, {{"", library.string()}}); }

  fs::path CameraSource() const { return root_ / "app" / "bin" / "camera"; }
  fs::path Current() const { return root_ / "opt" / "Pelmorant" / "Camera"; }
  fs::path Legacy() const { return root_ / "opt" / "Pelmorant Camera"; }
  fs::path Log() const { return root_ / "log"; }
  Registry MachineRegistry() const { return Registry::InFolder(root_ / "etc"); }

  std::string RunElevatedFailure() const {
    const fs::path result = root_ / "run" / "result.txt";
    EXPECT_EQ(Install().RunElevated(result), 1);
    return ReadText(result);
  }

  const TempFolder root_;
};

TEST_F(CameraInstallTest, RunElevatedInstallsRegistersAndMakesTheLoopbackDeviceAvailable) {
  WriteText(Legacy() / "libpelmorant-camera.so", "library v2");
  ASSERT_EQ(Install().RunElevated(std::nullopt), 0);

  EXPECT_EQ(ReadText(Current() / "libpelmorant-camera.so"), "library v3");
  EXPECT_EQ(access((Current() / "pelmorant-camera-host").c_str(), X_OK), 0);
  EXPECT_EQ(ReadText(Current() / "camera-version.txt"), "3");
  EXPECT_EQ(access((Current() / "uninstall-camera.sh").c_str(), X_OK), 0);
  EXPECT_TRUE(ReadText(Current() / "uninstall-camera.sh").starts_with("#!/bin/sh\n"));
  EXPECT_EQ(ReadText(root_ / "etc" / "modprobe.d" / "pelmorant.conf"),
            "options v4l2loopback card_label=Pelmorant exclusive_caps=1\n");
  EXPECT_EQ(ReadText(root_ / "etc" / "modules-load.d" / "pelmorant.conf"), "v4l2loopback\n");
  EXPECT_EQ(ReadText(Log()), "host --register " + (Current() / "libpelmorant-camera.so").string() +
                                 "\nmodprobe --dry-run v4l2loopback\nmodprobe v4l2loopback\n");
  EXPECT_FALSE(fs::exists(Legacy()));

  const CameraInstall install = Install();
  EXPECT_EQ(install.RegisteredDll(), (Current() / "libpelmorant-camera.so").string());
  EXPECT_EQ(install.InstalledDll(), Current() / "libpelmorant-camera.so");
  EXPECT_EQ(install.OurFolder(), Current());
  EXPECT_EQ(install.InstalledVersion(), "3");
}

TEST_F(CameraInstallTest, ALibraryInUseKeepsItsOldBytesWhileTheNewOneTakesItsPlace) {
  WriteText(Current() / "libpelmorant-camera.so", "library v2");
  const int inUse = open((Current() / "libpelmorant-camera.so").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(inUse, 0);
  ASSERT_EQ(Install().RunElevated(std::nullopt), 0);
  char bytes[32] = {};
  EXPECT_EQ(pread(inUse, bytes, sizeof bytes, 0), 10);
  EXPECT_EQ(std::string(bytes), "library v2");
  close(inUse);
  EXPECT_EQ(ReadText(Current() / "libpelmorant-camera.so"), "library v3");
}

TEST_F(CameraInstallTest, TheRegisteredLegacyFolderIsOursUntilTheNextInstallationRemovesIt) {
  WriteText(Legacy() / "libpelmorant-camera.so", "library v2");
  WriteText(Legacy() / "camera-version.txt", "3 ");
  Register(Legacy() / "libpelmorant-camera.so");
  EXPECT_EQ(Install().OurFolder(), Legacy());
  EXPECT_EQ(Install().InstalledVersion(), "3");

  ASSERT_EQ(Install().RunElevated(std::nullopt), 0);
  EXPECT_FALSE(fs::exists(Legacy()));
  EXPECT_EQ(Install().OurFolder(), Current());
}

TEST_F(CameraInstallTest, NoRegisteredLibraryOrNoReadableVersionFileMeansNoVersion) {
  EXPECT_EQ(Install().OurFolder(), std::nullopt);
  EXPECT_EQ(Install().InstalledVersion(), std::nullopt);
  Register(Current() / "libpelmorant-camera.so");
  EXPECT_EQ(Install().OurFolder(), Current());
  EXPECT_EQ(Install().InstalledVersion(), std::nullopt);
  fs::create_directories(Current() / "camera-version.txt");
  EXPECT_EQ(Install().InstalledVersion(), std::nullopt);
}

TEST_F(CameraInstallTest, ALibraryRegisteredOutsideBothCameraFoldersIsNotOurs) {
  WriteText(Current() / "camera-version.txt", "3");
  for (const fs::path& library : {root_ / "elsewhere" / "libpelmorant-camera.so", Current() / "other.so", Current()}) {
    SCOPED_TRACE(library);
    Register(library);
    EXPECT_EQ(Install().RegisteredDll(), library.string());
    EXPECT_EQ(Install().OurFolder(), std::nullopt);
    EXPECT_EQ(Install().InstalledVersion(), std::nullopt);
  }
}

TEST_F(CameraInstallTest, ADamagedOrUnreadableRegistryRegistersNothing) {
  WriteText(Current() / "camera-version.txt", "3");
  const fs::path file = MachineRegistry().File();
  const std::string valueNotText = "{\"" + JsonEscaped(kCameraLibraryKey) + "\": {\"\": 1}}";
  for (const std::string& text : {std::string("{"), std::string("[]"), std::string("{\"a\": 1}"), valueNotText}) {
    SCOPED_TRACE(text);
    WriteText(file, text);
    EXPECT_EQ(Install().RegisteredDll(), std::nullopt);
    EXPECT_EQ(Install().OurFolder(), std::nullopt);
    EXPECT_EQ(Install().InstalledVersion(), std::nullopt);
  }
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_EQ(Install().RegisteredDll(), std::nullopt);
  EXPECT_EQ(Install().InstalledVersion(), std::nullopt);
}

TEST_F(CameraInstallTest, AFailedRegistrationLeavesNoVersionFileAndReportsTheExitCode) {
  WriteText(Current() / "camera-version.txt", "3");
  WriteText(root_ / "host-exit", "5");
  EXPECT_EQ(RunElevatedFailure(), "registering " + (Current() / "libpelmorant-camera.so").string() +
                                      " failed (pelmorant-camera-host exit code 5).");
  EXPECT_FALSE(fs::exists(Current() / "camera-version.txt"));
}

TEST_F(CameraInstallTest, AMissingLoopbackModuleFailsTheInstallationWithAClearMessage) {
  WriteText(root_ / "dry-run-exit", "1");
  EXPECT_EQ(RunElevatedFailure(),
            "the v4l2loopback kernel module is missing; install the package v4l2loopback-dkms, then try again.");
  EXPECT_FALSE(fs::exists(Current() / "camera-version.txt"));
  EXPECT_EQ(ReadText(root_ / "etc" / "modprobe.d" / "pelmorant.conf"),
            "options v4l2loopback card_label=Pelmorant exclusive_caps=1\n");
}

TEST_F(CameraInstallTest, AModuleThatDoesNotLoadFailsTheInstallationWithModprobesExitCode) {
  WriteText(root_ / "load-exit", "3");
  EXPECT_EQ(RunElevatedFailure(), "loading the v4l2loopback kernel module failed (modprobe exit code 3).");
  EXPECT_FALSE(fs::exists(Current() / "camera-version.txt"));
}

TEST_F(CameraInstallTest, MissingCameraFilesFailTheRunWithoutAResultFileToo) {
  fs::remove_all(CameraSource());
  EXPECT_FALSE(RunElevatedFailure().empty());
  EXPECT_EQ(Install().RunElevated(std::nullopt), 1);
  EXPECT_FALSE(fs::exists(Current() / "camera-version.txt"));
}

TEST_F(CameraInstallTest, TheUninstallScriptUnregistersAndRemovesTheCameraAndItsEmptyParent) {
  ASSERT_EQ(Install().RunElevated(std::nullopt), 0);
  fs::remove(Log());
  EXPECT_EQ(RunProgram(Current() / "uninstall-camera.sh", {}), 0);
  EXPECT_EQ(ReadText(Log()), "host --unregister " + (Current() / "libpelmorant-camera.so").string() + "\n");
  EXPECT_EQ(Install().RegisteredDll(), std::nullopt);
  EXPECT_FALSE(fs::exists(root_ / "etc" / "modprobe.d" / "pelmorant.conf"));
  EXPECT_FALSE(fs::exists(root_ / "etc" / "modules-load.d" / "pelmorant.conf"));
  EXPECT_FALSE(fs::exists(root_ / "opt" / "Pelmorant"));
  EXPECT_TRUE(fs::exists(root_ / "opt"));
}

TEST_F(CameraInstallTest, WithKeepRegistrationTheScriptRemovesOnlyItsFolder) {
  ASSERT_EQ(Install().RunElevated(std::nullopt), 0);
  WriteText(root_ / "opt" / "Pelmorant" / "other", "stays");
  fs::remove(Log());
  EXPECT_EQ(RunProgram(Current() / "uninstall-camera.sh", {"keep-registration"}), 0);
  EXPECT_FALSE(fs::exists(Log()));
  EXPECT_EQ(Install().RegisteredDll(), (Current() / "libpelmorant-camera.so").string());
  EXPECT_TRUE(fs::exists(root_ / "etc" / "modprobe.d" / "pelmorant.conf"));
  EXPECT_FALSE(fs::exists(Current()));
  EXPECT_EQ(ReadText(root_ / "opt" / "Pelmorant" / "other"), "stays");
}

TEST_F(CameraInstallTest, TheUninstallScriptRemovesExactlyItsFolderWhateverCharactersItsPathHas) {
  CameraInstallLocations odd = Locations();
  odd.ProgramFiles = root_ / "it's $(x) `y` \"z\"";
  WriteText(odd.ProgramFiles / "keep", "stays");
  const CameraInstall install(odd, Elevation());
  ASSERT_EQ(install.RunElevated(std::nullopt), 0);
  const fs::path folder = odd.ProgramFiles / "Pelmorant" / "Camera";
  EXPECT_EQ(RunProgram(folder / "uninstall-camera.sh", {}), 0);
  EXPECT_FALSE(fs::exists(odd.ProgramFiles / "Pelmorant"));
  EXPECT_EQ(ReadText(odd.ProgramFiles / "keep"), "stays");
}

struct UninstallCase {
  const char* Name;
  bool CurrentHasScript;
  bool LegacyHasScript;
  bool RegisteredIsLegacy;
  const char* ExpectedFolder;     // "current" or "legacy"
  const char* ExpectedArguments;  // after the script's path
};

void PrintTo(const UninstallCase& run, std::ostream* out) { *out << run.Name; }

class CameraUninstallTest : public CameraInstallTest, public ::testing::WithParamInterface<UninstallCase> {};

TEST_P(CameraUninstallTest, StartUninstallStartsTheScriptElevatedKeepingAnotherFoldersRegistration) {
  const UninstallCase& run = GetParam();
  if (run.CurrentHasScript) WriteText(Current() / "uninstall-camera.sh", "");
  if (run.LegacyHasScript) WriteText(Legacy() / "uninstall-camera.sh", "");
  Register((run.RegisteredIsLegacy ? Legacy() : Current()) / "libpelmorant-camera.so");
  LinePipe pipe(root_ / "pipe");
  WriteFakeProgram(root_ / "pkexec", "echo \"$(pwd) $*\" > '" + pipe.Path().string() + "'\n");
  Install(root_ / "pkexec").StartUninstall();
  const fs::path folder = std::string(run.ExpectedFolder) == "current" ? Current() : Legacy();
  EXPECT_EQ(pipe.ReadLine(), "/ " + (folder / "uninstall-camera.sh").string() + run.ExpectedArguments);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CameraUninstallTest,
    ::testing::Values(UninstallCase{"CurrentRegistered", true, true, false, "current", ""},
                      UninstallCase{"CurrentNotRegistered", true, false, true, "current", " keep-registration"},
                      UninstallCase{"OnlyLegacyRegistered", false, true, true, "legacy", ""},
                      UninstallCase{"OnlyLegacyNotRegistered", false, true, false, "legacy", " keep-registration"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CameraInstallTest, StartUninstallWithNoScriptOrNoElevationDoesNothingAndNeverThrows) {
  Install(root_ / "missing-pkexec").StartUninstall();
  WriteText(Current() / "uninstall-camera.sh", "");
  Install(root_ / "missing-pkexec").StartUninstall();
  SUCCEED();
}

TEST_F(CameraInstallTest, AppInstalledWhenTheProgramRunsFromBelowTheInstallPrefix) {
  EXPECT_TRUE(Install().AppInstalled());
  CameraInstallLocations elsewhere = Locations();
  elsewhere.InstallPrefix = root_ / "ap";
  EXPECT_FALSE(CameraInstall(elsewhere, Elevation()).AppInstalled());
  elsewhere.InstallPrefix = root_ / "app" / "bin" / "pelmorant" / "x";
  EXPECT_FALSE(CameraInstall(elsewhere, Elevation()).AppInstalled());
}

struct ElevatedRunCase {
  const char* Name;
  int PkexecExit;        // pkexec's own code; 0 runs the program
  const char* Program;   // the elevated program's body
  CameraInstallResult Expected;
};

void PrintTo(const ElevatedRunCase& run, std::ostream* out) { *out << run.Name; }

class CameraInstallRunTest : public CameraInstallTest, public ::testing::WithParamInterface<ElevatedRunCase> {};

TEST_P(CameraInstallRunTest, InstallTurnsTheElevatedRunIntoAResultAndRemovesTheResultFile) {
  const ElevatedRunCase& run = GetParam();
  WriteFakeProgram(root_ / "pkexec", "echo \"$*\" > '" + (root_ / "pkexec-args").string() + "'\n" +
                                         (run.PkexecExit != 0 ? "exit " + std::to_string(run.PkexecExit) + "\n"
                                                              : "exec \"$@\"\n"));
  WriteFakeProgram(root_ / "app" / "bin" / "pelmorant", run.Program);
  EXPECT_EQ(Install(root_ / "pkexec").Install(), run.Expected);
  const std::string args = ReadText(root_ / "pkexec-args");
  const std::string prefix = (root_ / "app" / "bin" / "pelmorant").string() + " --install-camera " +
                             (root_ / "run" / "pelmorant-camera-install-").string();
  ASSERT_TRUE(args.starts_with(prefix)) << args;
  EXPECT_EQ(args.size(), prefix.size() + 32 + 5) << args;
  EXPECT_TRUE(fs::is_empty(root_ / "run"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CameraInstallRunTest,
    ::testing::Values(
        ElevatedRunCase{"Installed", 0, "exit 0\n", CameraInstallResult::Installed()},
        ElevatedRunCase{"Dismissed", 126, "exit 0\n", CameraInstallResult::Declined()},
        ElevatedRunCase{"NotAuthorized", 127, "exit 0\n", CameraInstallResult::Declined()},
        ElevatedRunCase{"FailedWithMessage", 0, "printf ' disk full \\n' > \"$2\"\nexit 1\n",
                        CameraInstallResult::Failed("disk full")},
        ElevatedRunCase{"FailedWithoutMessage", 0, "exit 3\n",
                        CameraInstallResult::Failed("the installer exited with code 3.")}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CameraInstallTest, InstallPassesAFailureToStartTheElevationOn) {
  EXPECT_ANY_THROW(Install(root_ / "missing-pkexec").Install());
}

}  // namespace
}  // namespace pelmorant
