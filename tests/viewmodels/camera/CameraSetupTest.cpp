/*
 * Drives CameraSetup through a fake installer and a hand-pumped dispatcher, so installs, refusals
 * and errors run without touching the system. A test first sets the answers of the installer, then
 * runs one coroutine of the setup to its end, and last compares the returned value, the notice,
 * the install count and the property names announced. The fixture subscribes before the test body
 * starts, so the recorded names cover everything since construction; a test interested in a later
 * step clears them first. Parameterised suites get a new fixture for each row, so no version or
 * notice carries over.
 */
#include "viewmodels/camera/CameraSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/core/BindableMembers.h"
#include "model/core/ManualDispatcher.h"

namespace pelmorant {
namespace {

// An installer whose answers the test sets; an install ends with `Result` and leaves
// `VersionAfterInstall` (or throws when `Throws`).
class FakeInstaller : public ICameraInstaller {
 public:
  bool Installed = true;
  std::optional<std::string> Version;
  CameraInstallResult Result;
  // Copied over `Version` by an install whatever `Result` says, so a test that wants a declined
  // install to change nothing must set this to the starting version.
  std::optional<std::string> VersionAfterInstall;
  // Checked before `Result` and `VersionAfterInstall`, which have no effect while this is true.
  bool Throws = false;
  int Installs = 0;

  bool AppInstalled() const override { return Installed; }
  std::optional<std::string> InstalledVersion() const override { return Version; }
  // The count goes up before the throw, so a failing attempt counts as an install too. The
  // `co_return` makes this a coroutine: the exception goes through the promise of the task instead
  // of straight out of the call.
  Task<CameraInstallResult> InstallAsync() override {
    ++Installs;
    if (Throws) throw std::runtime_error("pkexec is missing");
    Version = VersionAfterInstall;
    co_return Result;
  }
};

class CameraSetupTest : public ::testing::Test {
 protected:
  // The subscription is made in the body, when all members exist, because its callback appends to
  // `changes_`.
  CameraSetupTest() : installer_(std::make_shared<FakeInstaller>()), setup_(installer_, ui_) {
    setup_.SubscribePropertyChanged(
        [this](Observable&, const PropertyChangedEventArgs& args) { changes_.emplace_back(args.PropertyName); });
  }

  // Runs `task` on the UI dispatcher to its end, as the shell awaits it from the UI thread.
  bool RunOnUi(Task<bool> task) {
    // Doubles as the completion flag: it stays empty until the coroutine has stored its answer.
    std::optional<bool> result;
    // The task and the output go in as parameters, not captures. Parameters live in the coroutine
    // frame, while captures would belong to the temporary lambda, which is gone at the end of this
    // statement although the coroutine may still be suspended.
    StartDetached(
        [](Task<bool> inner, std::optional<bool>& out) -> Task<void> { out = co_await std::move(inner); }(
            std::move(task), result),
        [](std::exception_ptr error) { std::rethrow_exception(error); });
    // Pumps the dispatcher until the answer is there. The coroutine holds a reference to the local
    // `result`, so this function must not return earlier.
    ui_.RunUntil([&] { return result.has_value(); });
    return *result;
  }

  // Declared before `setup_`, as is `installer_`: members are built in declaration order and
  // destroyed in reverse, so both exist for the whole life of the setup that receives them.
  ManualDispatcher ui_;
  std::shared_ptr<FakeInstaller> installer_;
  CameraSetup setup_;
  std::vector<std::string> changes_;
};

// One installed version, where `nullopt` stands for no camera, and whether it counts as usable.
struct UsableCase {
  std::optional<std::string> Version;
  bool Usable;
};

class CameraSetupUsableTest : public CameraSetupTest, public ::testing::WithParamInterface<UsableCase> {};

// Usable is read directly, with no install before it. Leading zeros do not matter ("0003" is 3,
// "000" is 0), and a sign, a point or a letter makes the text unusable. The long row of nines is
// beyond 64 bits and must still count as at least 3, so a check that treats overflow as failure
// would break it.
TEST_P(CameraSetupUsableTest, UsableIsAWholeNumberOfAtLeastThree) {
  installer_->Version = GetParam().Version;
  EXPECT_EQ(setup_.Usable(), GetParam().Usable);
}

INSTANTIATE_TEST_SUITE_P(Versions, CameraSetupUsableTest,
                         ::testing::Values(UsableCase{std::nullopt, false}, UsableCase{"", false},
                                           UsableCase{"2", false}, UsableCase{"3", true}, UsableCase{"03", true},
                                           UsableCase{"0003", true}, UsableCase{"4", true}, UsableCase{"10", true},
                                           UsableCase{"000", false}, UsableCase{"3a", false},
                                           UsableCase{"-3", false}, UsableCase{"3.0", false},
                                           UsableCase{"99999999999999999999999", true}));

// One start of the app. `ExpectedInstalls` is the total after the first start call and also after
// a repeated one.
struct StartCase {
  const char* Name;
  bool AppInstalled;
  bool AllowInstall;
  std::optional<std::string> Version;
  int ExpectedInstalls;
  bool ExpectedUsable;
  bool ExpectedNotice;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is printed by its name
// instead of as raw bytes.
void PrintTo(const StartCase& run, std::ostream* out) { *out << run.Name; }

class CameraSetupStartTest : public CameraSetupTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(CameraSetupStartTest, EnsureAtStartInstallsOnlyAnInstalledCopyWithoutVersion3) {
  const StartCase& run = GetParam();
  installer_->Installed = run.AppInstalled;
  installer_->Version = run.Version;
  // Keeps the version as it was, so the expected usability depends on `Version` alone, even in
  // rows where an install runs.
  installer_->VersionAfterInstall = run.Version;
  // A declined install leaves a notice, which makes an attempted install visible in
  // `ExpectedNotice` as well as in the count.
  installer_->Result = CameraInstallResult::Declined();
  const bool usable = RunOnUi(setup_.EnsureAtStartAsync(run.AllowInstall));
  EXPECT_EQ(installer_->Installs, run.ExpectedInstalls);
  EXPECT_EQ(usable, run.ExpectedUsable);
  EXPECT_EQ(setup_.Notice().has_value(), run.ExpectedNotice);
  // At most one automatic install per start.
  RunOnUi(setup_.EnsureAtStartAsync(run.AllowInstall));
  // The expectation is the same total as before: a row that installed once must still show 1, and
  // a second automatic attempt would make it 2.
  EXPECT_EQ(installer_->Installs, run.ExpectedInstalls);
}

// With the app installed, only the exact text "3" avoids an install: "03" and "4" are usable, yet
// each causes one. Without permission nothing is installed and no notice appears, even for "2". A
// copy that is not installed makes no attempt; it reports success when there is no camera or a
// usable one, and a notice for "2" or "x". The last lambda supplies the test name suffixes, which
// GoogleTest requires to be unique.
INSTANTIATE_TEST_SUITE_P(
    Starts, CameraSetupStartTest,
    ::testing::Values(StartCase{"InstalledCurrent", true, true, "3", 0, true, false},
                      StartCase{"InstalledNone", true, true, std::nullopt, 1, false, true},
                      StartCase{"InstalledLeadingZero", true, true, "03", 1, true, true},
                      StartCase{"InstalledNewer", true, true, "4", 1, true, true},
                      StartCase{"InstalledOlder", true, true, "2", 1, false, true},
                      StartCase{"InstalledNotAllowed", true, false, "2", 0, false, false},
                      StartCase{"CopyWithoutCamera", false, true, std::nullopt, 0, true, false},
                      StartCase{"CopyWithCurrent", false, true, "3", 0, true, false},
                      StartCase{"CopyWithNewer", false, true, "4", 0, true, false},
                      StartCase{"CopyWithOlder", false, true, "2", 0, false, true},
                      StartCase{"CopyWithGarbage", false, true, "x", 0, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CameraSetupTest, ACopyWithAnOlderInstalledCameraSaysSo) {
  installer_->Installed = false;
  installer_->Version = "2";
  EXPECT_FALSE(RunOnUi(setup_.EnsureAtStartAsync(true)));
  EXPECT_EQ(setup_.Notice(),
            "Meeting apps can't see this copy: Pelmorant's camera is too old for it. Start the installed Pelmorant "
            "once to update its camera, or press Try again.");
  EXPECT_EQ(setup_.NoticeTitle(), "Camera needs updating");
  EXPECT_TRUE(setup_.CanRetry());
  // Comparing the whole vector fixes the order as well as the set: one notice change announces
  // exactly these three names, once each.
  EXPECT_EQ(changes_, (std::vector<std::string>{"Notice", "CanRetry", "NoticeTitle"}));
}

// One install outcome with the version it leaves behind. An empty `Notice` means that no notice is
// shown and no retry is offered.
struct NoticeCase {
  const char* Name;
  CameraInstallResult Result;
  std::optional<std::string> VersionAfter;
  std::optional<std::string> Notice;
};

void PrintTo(const NoticeCase& run, std::ostream* out) { *out << run.Name; }

class CameraSetupNoticeTest : public CameraSetupTest, public ::testing::WithParamInterface<NoticeCase> {};

// InstallAsync answers whether this install succeeded, not whether a camera is usable. Declined
// with version "4" gives false here, while EnsureAtStartAsync gives true for the same answers in
// the "InstalledNewer" row.
TEST_P(CameraSetupNoticeTest, InstallTurnsTheOutcomeIntoTheNotice) {
  const NoticeCase& run = GetParam();
  installer_->Result = run.Result;
  installer_->VersionAfterInstall = run.VersionAfter;
  EXPECT_EQ(RunOnUi(setup_.InstallAsync()), run.Result.Outcome == CameraInstallOutcome::Installed);
  EXPECT_EQ(setup_.Notice(), run.Notice);
  EXPECT_EQ(setup_.CanRetry(), run.Notice.has_value());
}

// The text depends on the outcome and on the version found afterwards. Declining has three
// wordings: usable, too old and none. A failure puts the reason in unaltered and adds the sentence
// about meeting apps only when no usable camera is left.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CameraSetupNoticeTest,
    ::testing::Values(
        NoticeCase{"Installed", CameraInstallResult::Installed(), "3", std::nullopt},
        NoticeCase{"DeclinedUsable", CameraInstallResult::Declined(), "4",
                   "Pelmorant's camera was not updated, so meeting apps still get the older one. Updating it needs "
                   "administrator rights once."},
        NoticeCase{"DeclinedTooOld", CameraInstallResult::Declined(), "2",
                   "Meeting apps can't see Pelmorant: its camera is too old for this version and must be updated. "
                   "Updating it needs administrator rights once."},
        NoticeCase{"DeclinedNone", CameraInstallResult::Declined(), std::nullopt,
                   "Meeting apps can't see Pelmorant: its camera is not installed. Installing it needs "
                   "administrator rights once."},
        NoticeCase{"FailedUsable", CameraInstallResult::Failed("disk full"), "3",
                   "The Pelmorant camera could not be installed: disk full"},
        NoticeCase{"FailedNotUsable", CameraInstallResult::Failed("disk full"), std::nullopt,
                   "The Pelmorant camera could not be installed: disk full Meeting apps can't see Pelmorant until it "
                   "is."}),
    [](const auto& info) { return std::string(info.param.Name); });

// The text of the exception takes the place of a failure reason. No version is set, so the notice
// has the same form as in the "FailedNotUsable" row.
TEST_F(CameraSetupTest, AnInstallerErrorBecomesAFailureAndTryAgainClearsTheNotice) {
  installer_->Throws = true;
  // A plain false shows that the setup catches the exception itself; otherwise it would reach the
  // error handler in RunOnUi.
  EXPECT_FALSE(RunOnUi(setup_.InstallAsync()));
  EXPECT_EQ(setup_.Notice(),
            "The Pelmorant camera could not be installed: pkexec is missing Meeting apps can't see Pelmorant until "
            "it is.");
  EXPECT_EQ(setup_.NoticeTitle(), "Camera not installed");
  installer_->Throws = false;
  installer_->Result = CameraInstallResult::Installed();
  installer_->VersionAfterInstall = "3";
  // Drops the names announced by the failed install, so the comparison below sees those of the
  // retry alone.
  changes_.clear();
  EXPECT_TRUE(RunOnUi(setup_.RetryAsync()));
  EXPECT_EQ(setup_.Notice(), std::nullopt);
  EXPECT_FALSE(setup_.CanRetry());
  EXPECT_EQ(changes_, (std::vector<std::string>{"Notice", "CanRetry", "NoticeTitle"}));
  // The notice goes from none to none in the next retry, so even a successful run must stay
  // silent.
  changes_.clear();
  EXPECT_TRUE(RunOnUi(setup_.RetryAsync()));
  EXPECT_TRUE(changes_.empty()) << "an unchanged notice raises nothing";
}

TEST_F(CameraSetupTest, TheNoticeBindsUnderTheNamesItAnnounces) {
  installer_->Installed = false;
  installer_->Version = "2";
  EXPECT_FALSE(RunOnUi(setup_.EnsureAtStartAsync(true)));
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(changes_.empty());
  const BindMemberList& members = CameraSetup::BindableMembers();
  for (const std::string& name : changes_) EXPECT_TRUE(members.Find(name)) << name;
  // The deleter does nothing because the fixture owns `setup_` as a member; the default one would
  // delete an object that was not allocated with new.
  auto shared = std::shared_ptr<CameraSetup>(&setup_, [](CameraSetup*) {});
  const BindObject bound = std::get<BindObject>(ToBindValue(shared));
  // Find gives an optional index into Members(), so it has to be checked before it is used as a
  // subscript.
  const auto title = members.Find("NoticeTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(std::get<std::string>(members.Members()[*title].Get(bound.Object.get())), "Camera needs updating");
}

// The fixture, and with it `setup_`, is built on the test thread, which makes that the owning
// thread.
TEST_F(CameraSetupTest, ACallFromAnotherThreadIsRefusedNamingTheMember) {
  std::string refusal;
  // The exception is caught inside the thread because one that leaves a thread function ends the
  // process. The join completes the write to `refusal` before the test reads it.
  std::thread([&] {
    try {
      setup_.Usable();
    } catch (const std::logic_error& error) {
      refusal = error.what();
    }
  }).join();
  EXPECT_EQ(refusal, "Usable was used on a thread the object does not belong to.");
  // The same call passes on the owning thread, so the refusal came from the thread and left
  // nothing behind that blocks later use.
  EXPECT_NO_THROW(setup_.Usable());
}

}  // namespace
}  // namespace pelmorant
