// The update hook of the built pelmorant program, run as an installed copy hands it an update at
// exit: it waits for the process it was given, puts the package's files in place and restarts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/core/ThreadPool.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/Sha256Text.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"
#include "support/ZipBuilder.h"
#include "viewmodels/services/Updater.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

// Everything written into the FIFO at `path` by its first writer, once that writer has closed it;
// fails the test when nothing has been written and closed within a minute.
std::string ReadFifoUntilClosed(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  std::string text;
  bool wrote = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
      wrote = true;
    } else if (count == 0 && (wrote || (entry.revents & POLLHUP) != 0)) {
      break;
    }
  }
  close(fd);
  return text;
}

TEST(ProgramUpdateTest, TheHookAppliesThePackageOnceTheProgramHasEndedAndRestartsIt) {
  const testing::TempFolder temp;
  const fs::path prefix = temp / "prefix";
  testing::WriteText(prefix / "bin" / "pelmorant", "old program");
  ASSERT_EQ(mkfifo((temp / "gate").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((temp / "restarted").c_str(), 0600), 0);
  // The new program only tells what it was started with.
  const std::string archive =
      testing::ZipBuilder()
          .File("bin/pelmorant", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (temp / "restarted").string() + "'\n",
                0100755)
          .File("share/pelmorant/new.txt", "new")
          .Bytes();
  std::string feed;
  testing::LocalHttpServer server;
  server.Serve("/feed.json", feed);
  server.Serve("/pelmorant-2.0.0.zip", archive);
  server.Start();
  feed = R"({"releases": [{"version": "2.0.0", "archive": ")" + server.Url("/pelmorant-2.0.0.zip") + R"(", "size": )" +
         std::to_string(archive.size()) + R"(, "sha256": ")" + testing::Sha256Text(archive) + R"("}]})";

  // Stands in for the running program: it ends when the gate opens.
  testing::SpawnedProgram running("/bin/sh", {"-c", "read line < '" + (temp / "gate").string() + "'"});
  ThreadPool pool(1);
  auto [updater, line] = Updater::Create(UpdaterSettings{.FeedUrl = server.Url("/feed.json"),
                                                         .CurrentVersion = "1.0.0",
                                                         .Program = prefix / "bin" / "pelmorant",
                                                         .InstallPrefix = prefix,
                                                         .HookProgram = PELMORANT_PROGRAM,
                                                         .PackagesFolder = temp / "packages",
                                                         .WaitFor = running.Pid(),
                                                         .CanWrite = [](const fs::path&) { return true; }},
                                         std::make_shared<const HttpClient>(), pool);
  ASSERT_TRUE(updater) << line;
  ASSERT_EQ(SyncWait(updater->CheckAsync()), "2.0.0");
  SyncWait(updater->DownloadAsync());
  ASSERT_TRUE(updater->ApplyAtExit(true, Updater::RestartArguments({"--minimized", "--data-dir", "/a b"})));

  EXPECT_EQ(testing::ReadText(prefix / "bin" / "pelmorant"), "old program");
  const int gate = open((temp / "gate").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(gate, 0);
  ASSERT_EQ(write(gate, "go\n", 3), 3);
  close(gate);
  running.Wait();

  EXPECT_EQ(ReadFifoUntilClosed(temp / "restarted"), "--data-dir\n/a b\n");
  EXPECT_EQ(testing::ReadText(prefix / "share" / "pelmorant" / "new.txt"), "new");
  EXPECT_FALSE(fs::exists(prefix / ".pelmorant-update"));
  EXPECT_FALSE(fs::exists(temp / "packages" / "pelmorant-2.0.0.zip"));
  EXPECT_FALSE(fs::exists(temp / "packages" / "update.json"));
}

}  // namespace
}  // namespace pelmorant
