/*
 * Runs ScreenCaptureService in private surroundings: an X server, a sound server, a temporary
 * folder and, for one test, a D-Bus daemon. A test builds the service through MakeService and, to
 * record through it, passes a candidate from ListTargets to StartAsync on the same ui_ dispatcher
 * the service was given. WaitForVideo polls Elapsed so that a recording has content before it is
 * used further. Lines from WriteLog gather behind mutex_ and show what test mode did in place of
 * touching the desktop. FakeFileManager answers on the private bus for the one test that runs
 * outside test mode.
 */
#include "Pelmorant.App/services/ScreenCaptureService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/ScreenRecordingProbe.h"
#include "engine/screen/ScreenCapture.h"
#include "engine/screen/ScreenRecorder.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "model/time/Ticks.h"
#include "support/PrivateSoundServer.h"
#include "support/PrivateXServer.h"
#include "support/QmlScene.h"
#include "support/RunTask.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A service in test mode (or not) on a private X server of 1280x720 and a private sound server.
class ScreenCaptureServiceTest : public ::testing::Test {
 protected:
  // An empty defaultFolder becomes "recordings" inside the temporary folder. In test mode the same
  // path is given as both TestFolder and DefaultFolder, so a file found there does not tell which
  // of the two was used.
  std::unique_ptr<ScreenCaptureService> MakeService(bool testMode, std::string defaultFolder = {}) {
    if (defaultFolder.empty()) defaultFolder = (folder_.Path() / "recordings").string();
    return std::make_unique<ScreenCaptureService>(
        ScreenCaptureService::Setup{.WriteLog = [this](const std::string& line) { AddLog(line); },
                                    .ChoosePart = nullptr,
                                    .ShowPickerWindow = nullptr,
                                    .TestFolder = testMode ? std::optional(defaultFolder) : std::nullopt,
                                    .DefaultFolder = defaultFolder,
                                    .Ui = ui_,
                                    .Pool = pool_});
  }

  std::vector<std::string> Logged() {
    std::lock_guard lock(mutex_);
    return logged_;
  }

  // Folder and MicrophoneId stay unset, which leaves the service to choose the folder and the
  // microphone.
  static ScreenRecordingChoice Choice(bool microphone) {
    return ScreenRecordingChoice{.FramesPerSecond = 30,
                                 .Quality = ScreenQuality::Small,
                                 .Microphone = microphone,
                                 .SystemSound = false,
                                 .MicrophoneId = std::nullopt,
                                 .Folder = std::nullopt};
  }

  // Whether the recording reached half a second of video within the cap.
  static bool WaitForVideo(const std::function<TimeSpan()>& elapsed) {
    // The cap is on the steady clock, so a recorder that delivers no video fails the test after a
    // minute instead of hanging it, and a change of the system time has no effect.
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (elapsed() < TimeSpan(kTicksPerSecond / 2)) {
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The task runs on ui_, the dispatcher MakeService hands to the service as its Ui, and the call
  // returns once the start has succeeded or failed.
  Result<std::shared_ptr<IScreenRecording>> Start(ScreenCaptureService& service, ScreenRecordingChoice choice,
                                                  CaptureCandidate candidate) {
    return RunOnDispatcher(*ui_, service.StartAsync(std::move(choice), std::move(candidate)));
  }

  // Members are built in this order and destroyed in reverse, so both servers are up before the
  // pool exists and outlive it. The services are locals of the tests and go before all of these.
  PrivateXServer x_;
  PrivateSoundServer sound_;
  TempFolder folder_;
  std::shared_ptr<ManualDispatcher> ui_ = std::make_shared<ManualDispatcher>();
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(2, "Pelmorant test pool");

 private:
  void AddLog(const std::string& line) {
    std::lock_guard lock(mutex_);
    logged_.push_back(line);
  }
  // Guards logged_; Logged returns a copy so that a test can examine the lines without holding the
  // lock.
  std::mutex mutex_;
  std::vector<std::string> logged_;
};

TEST_F(ScreenCaptureServiceTest, ListsTheDisplayAndRecordsItWithTheMicrophone) {
  const auto service = MakeService(true);
  const std::vector<CaptureCandidate> targets = service->ListTargets();
  // An assertion rather than an expectation, because front() on an empty list is undefined.
  ASSERT_FALSE(targets.empty());
  const ScreenTarget& display = targets.front().Target;
  EXPECT_TRUE(display.Monitor && !display.Monitor->empty());
  EXPECT_EQ(display.Width, 1280);
  EXPECT_EQ(display.Height, 720);

  const auto started = Start(*service, Choice(true), targets.front());
  ASSERT_TRUE(started.Ok()) << *started.Error();
  const std::shared_ptr<IScreenRecording> recording = started.Value();
  ASSERT_TRUE(WaitForVideo([&] { return recording->Elapsed(); }));
  const Result<std::string> stopped = recording->Stop();
  ASSERT_TRUE(stopped.Ok()) << *stopped.Error();
  // Choice named no folder, so the file has to land in the one MakeService set up.
  EXPECT_EQ(fs::path(stopped.Value()).parent_path(), folder_.Path() / "recordings");
  EXPECT_GT(fs::file_size(stopped.Value()), 0u);
  // The samples are thrown away; what counts is that the sound track can be read to its end
  // without an error.
  EXPECT_FALSE(ScreenRecordingProbe::ReadAudio(stopped.Value(), [](std::span<const std::int16_t>) {}).Error);
  const std::vector<std::string> log = Logged();
  // rfind with position 0 can match only at the very start, so this is a test for the prefix.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& line) { return line.rfind("Screen recording started: ", 0) == 0; }));
}

TEST_F(ScreenCaptureServiceTest, StartFailuresSayWhatWentWrong) {
  // A file where the folder should be: the folder cannot be created.
  const fs::path blocked = folder_.Path() / "blocked";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // service needs the path below it.
  std::ofstream(blocked) << "a file";
  const auto service = MakeService(true, (blocked / "recordings").string());
  CaptureCandidate display = service->ListTargets().front();

  const auto noFolder = Start(*service, Choice(false), display);
  ASSERT_FALSE(noFolder.Ok());
  // Only the beginning is compared; the reason that follows the colon is left open.
  EXPECT_EQ(noFolder.Error()->rfind("Could not create " + (blocked / "recordings").string() + ": ", 0), 0u)
      << *noFolder.Error();

  // A part chosen when the display had another size.
  display.Target.Width = 1920;
  // The part would fit the real 1280x720 display, so the complaint is about the stated width of
  // 1920. The service still has the blocked folder, so getting this message also shows that the
  // size is judged before a folder error is reported.
  display.Target.Part = PixelRect{10, 10, 200, 100};
  const auto resized = Start(*service, Choice(false), display);
  ASSERT_FALSE(resized.Ok());
  EXPECT_EQ(*resized.Error(), *display.Target.Name + " changed size since the part was chosen. Choose the part again.");
}

TEST_F(ScreenCaptureServiceTest, TestModeOnlyLogsAndPicksTheDisplayAtTheOrigin) {
  const auto service = MakeService(true);
  const std::string file = (folder_.Path() / "a.mp4").string();
  // a.mp4 is never created: in test mode Reveal and Open only write a line, and Open still reports
  // success.
  service->Reveal(file);
  service->OpenFolder((folder_.Path() / "new").string());
  EXPECT_TRUE(service->Open(file).Ok());
  service->OpenMicrophonePrivacySettings();
  // Comparing the whole list also fixes the order of the lines and rules out extra ones.
  EXPECT_EQ(Logged(), (std::vector<std::string>{
                          "Test mode: would open the file manager with " + file + " selected",
                          "Test mode: would open the file manager with " + (folder_.Path() / "new").string(),
                          "Test mode: would open " + file, "Test mode: would open the microphone privacy settings"}));
  // The one real effect in test mode: OpenFolder creates the missing folder although it only logs
  // the opening.
  EXPECT_TRUE(fs::is_directory(folder_.Path() / "new"));

  const std::vector<CaptureCandidate> targets = service->ListTargets();
  const auto picker = std::make_shared<CapturePickerViewModel>(targets, std::nullopt, "Choose", "Record", true);
  service->ShowPicker(picker);
  // MakeService left ShowPickerWindow null, so the answer has to come from the service itself and
  // not from a window.
  const std::optional<CaptureCandidate> chosen = RunOnDispatcher(*ui_, picker->Choice().WaitAsync(*ui_));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, targets.front());
}

TEST_F(ScreenCaptureServiceTest, StoppedByItselfIsRaisedOnceForTwoReasons) {
  const auto service = MakeService(true);
  // The recorder is started directly, not through the service, so that the test keeps hold of its
  // Stopped event and can raise it by hand.
  const std::shared_ptr<CaptureItem> item = ScreenCapture::Create(service->ListTargets().front().Handle, true).Value();
  ScreenRecordingOptions options;
  options.Path = (folder_.Path() / "twice.mp4").string();
  options.BitsPerSecond = 2'000'000;
  const ScreenRecordingStartResult started = ScreenRecorder::Start(item, options, [](const std::string&) {});
  ASSERT_TRUE(started.Ok()) << *started.Error;
  ScreenCaptureService::Recording recording(started.Value, options.Path, [](const std::string&) {});
  ASSERT_TRUE(WaitForVideo([&] { return recording.Elapsed(); }));
  std::vector<std::string> reasons;
  recording.StoppedByItself().Subscribe([&](const Result<std::string>& stopped, const std::string& reason) {
    // The recording is finished properly before subscribers hear of it, so the result they get is
    // a success.
    EXPECT_TRUE(stopped.Ok());
    reasons.push_back(reason);
  });
  // Two reasons arrive in a row. The first ends the recording and is passed on; the second finds
  // it already ended and must not reach the subscriber.
  started.Value->Stopped().Raise("The window was closed.");
  started.Value->Stopped().Raise("The disk is full.");
  EXPECT_EQ(reasons, std::vector<std::string>{"The window was closed."});
}

TEST_F(ScreenCaptureServiceTest, WatchesTheMicrophoneLevelOfTheSineSource) {
  const auto service = MakeService(true);
  const Result<std::vector<Microphone>> microphones = service->ListMicrophones();
  ASSERT_TRUE(microphones.Ok()) << *microphones.Error();
  // The private sound server offers its test tone as the default source under this name.
  EXPECT_EQ(service->DefaultMicrophoneId(), "sine");
  std::mutex mutex;
  std::condition_variable heard;
  float loudest = 0;
  // The watch lasts as long as the returned pointer is held. It is declared after the mutex, the
  // condition and loudest, so it is released before the things its callback uses.
  const std::shared_ptr<void> meter = service->WatchMicrophoneLevel("sine", [&](float level) {
    std::lock_guard lock(mutex);
    loudest = std::max(loudest, level);
    heard.notify_all();
  });
  // Declared after meter, so the mutex is unlocked before the watch is ended and a callback
  // waiting for it can finish.
  std::unique_lock lock(mutex);
  // loudest only grows, so a quiet level after a loud one cannot undo the condition.
  EXPECT_TRUE(heard.wait_for(lock, std::chrono::seconds(30), [&] { return loudest > 0.05f; }));
}

TEST_F(ScreenCaptureServiceTest, TheSizeEstimateUsesThePrimaryDisplay) {
  const auto service = MakeService(true);
  const std::int64_t small = service->EstimateBytesPer10Minutes(0, 30, false);
  // All three arguments go up at once, so the test shows that the estimate grows but not how much
  // each one adds.
  const std::int64_t high = service->EstimateBytesPer10Minutes(2, 60, true);
  EXPECT_GT(small, 0);
  EXPECT_GT(high, small);
}

// A file manager on the session bus that remembers what it was asked to show.
class FakeFileManager final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  // Returning false makes Qt answer the caller with a D-Bus error; true says that the reply has
  // been sent here.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems") return false;
    {
      // The list is stored before the reply goes out, so a caller that has its reply finds it in
      // Shown(). A message without arguments gives an empty list.
      std::lock_guard lock(mutex_);
      shown_ = message.arguments().value(0).toStringList();
    }
    connection.send(message.createReply());
    return true;
  }
  QStringList Shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  // Guards shown_, written on the bus side and read from the test's thread.
  std::mutex mutex_;
  QStringList shown_;
};

TEST_F(ScreenCaptureServiceTest, RevealAsksTheFileManagerOnTheSessionBus) {
  EnsureGuiApplication();
  const std::string address = "unix:path=" + (folder_.Path() / "bus").string();
  // With --nofork the daemon stays the process that was spawned, instead of moving to a background
  // one that the test does not hold.
  SpawnedProgram bus("/usr/bin/dbus-daemon", {"--session", "--nofork", "--address=" + address});
  ScopedEnvironment environment({{"DBUS_SESSION_BUS_ADDRESS", address}});
  // The socket file appears when the daemon starts listening; connecting before that would fail.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(folder_.Path() / "bus")) ASSERT_LT(std::chrono::steady_clock::now(), deadline);

  // The file manager answers from a thread of its own while the caller waits for it.
  QThread thread;
  FakeFileManager manager;
  manager.moveToThread(&thread);
  thread.start();
  {
    // A named connection of its own keeps the fake manager apart from the connection through which
    // the service calls it.
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(address), "fake-file-manager");
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.registerService("org.freedesktop.FileManager1"));
    ASSERT_TRUE(connection.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
    const auto service = MakeService(false);
    // The space makes the encoding matter: it has to survive the way into a file URL and back.
    const std::string file = (folder_.Path() / "Pelmorant 1.mp4").string();
    service->Reveal(file);
    ASSERT_EQ(manager.Shown().size(), 1);
    EXPECT_EQ(QUrl(manager.Shown().front()).toLocalFile().toStdString(), file);
    connection.unregisterObject("/org/freedesktop/FileManager1");
  }
  // Qt closes a named connection only when no QDBusConnection object refers to it any more, which
  // is why the block above ends first.
  QDBusConnection::disconnectFromBus("fake-file-manager");
  // A QThread must not be destroyed while it runs, so its event loop is ended and waited for
  // before the locals go.
  thread.quit();
  thread.wait();
  // Outside test mode a successful Reveal writes no line at all.
  EXPECT_TRUE(Logged().empty());
}

}  // namespace
}  // namespace pelmorant
