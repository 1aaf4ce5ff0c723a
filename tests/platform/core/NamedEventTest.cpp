#include "platform/core/NamedEvent.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>

#include "platform/core/PlatformError.h"
#include "platform/core/WakeEvent.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::TempFolder;

TEST(NamedEventTest, AConnectSetsItAndLinesCarryCommands) {
  const TempFolder folder;
  const WakeEvent stop;
  NamedEvent event = NamedEvent::Create(folder.Path(), "Pelmorant.App.Show.x");
  EXPECT_TRUE(std::filesystem::exists(folder / "Pelmorant.App.Show.x"));

  ASSERT_TRUE(NamedEvent::Set(folder.Path(), "Pelmorant.App.Show.x"));
  NamedEvent::Received received = event.Wait(stop.Fd());
  EXPECT_EQ(received.Sets, 1);
  EXPECT_TRUE(received.Commands.empty());
  EXPECT_FALSE(received.Stopped);

  // From another process, as the tray's commands come from outside.
  const pid_t child = fork();
  if (child == 0) {
    const std::array<int, 3> commands{3, 101, 7};
    _exit(NamedEvent::Set(folder.Path(), "Pelmorant.App.Show.x", commands) ? 0 : 1);
  }
  std::vector<int> commands;
  while (commands.size() < 3) {
    received = event.Wait(stop.Fd());
    commands.insert(commands.end(), received.Commands.begin(), received.Commands.end());
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(commands, (std::vector<int>{3, 101, 7}));

  stop.Set();
  EXPECT_TRUE(event.Wait(stop.Fd()).Stopped);
}

TEST(NamedEventTest, LinesThatAreNoCommandAreSkipped) {
  const TempFolder folder;
  const WakeEvent stop;
  NamedEvent event = NamedEvent::Create(folder.Path(), "Commands");
  std::thread sender([&] {
    // Written by hand, as another program would: a word, a number too large, an empty line.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / "Commands").string();
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string lines = "x1\n12345678901234567890\n\n5\n";
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(fd);
  });
  std::vector<int> commands;
  while (commands.empty()) {
    const NamedEvent::Received received = event.Wait(stop.Fd());
    commands.insert(commands.end(), received.Commands.begin(), received.Commands.end());
  }
  sender.join();
  EXPECT_EQ(commands, std::vector<int>{5});
}

TEST(NamedEventTest, NobodyListeningIsNoSetAndTheSocketGoesWithItsOwner) {
  const TempFolder folder;
  EXPECT_FALSE(NamedEvent::Set(folder.Path(), "Nobody"));
  {
    NamedEvent event = NamedEvent::Create(folder.Path(), "Owned");
    NamedEvent moved = std::move(event);
    EXPECT_EQ(moved.Path(), folder / "Owned");
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "Owned"));
  EXPECT_FALSE(NamedEvent::Set(folder.Path(), "Owned"));
}

TEST(NamedEventTest, AStaleSocketIsReplacedAndALongNameIsHashedToFit) {
  const TempFolder folder;
  // A listener that died leaves its socket file behind.
  const pid_t child = fork();
  if (child == 0) {
    NamedEvent dying = NamedEvent::Create(folder.Path(), "Stale");
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(std::filesystem::is_socket(folder / "Stale"));
  EXPECT_FALSE(NamedEvent::Set(folder.Path(), "Stale"));
  NamedEvent event = NamedEvent::Create(folder.Path(), "Stale");
  EXPECT_TRUE(NamedEvent::Set(folder.Path(), "Stale"));

  const std::string name = "Pelmorant.Tray." + std::string(120, 'n');
  const std::filesystem::path path = NamedSocketPath(folder.Path(), name);
  EXPECT_EQ(path.parent_path(), folder.Path());
  EXPECT_LE(path.native().size(), 107u);
  EXPECT_EQ(path, NamedSocketPath(folder.Path(), name)) << "the same name gives the same path";
  EXPECT_NE(path, NamedSocketPath(folder.Path(), name + "2"));
  EXPECT_EQ(NamedSocketPath(folder.Path(), "Short"), folder / "Short");
  const WakeEvent stop;
  NamedEvent hashed = NamedEvent::Create(folder.Path(), name);
  EXPECT_TRUE(NamedEvent::Set(folder.Path(), name));
  EXPECT_EQ(hashed.Wait(stop.Fd()).Sets, 1);

  EXPECT_THROW(NamedSocketPath(std::string(120, 'f'), "x"), PlatformError);
}

}  // namespace
}  // namespace pelmorant
