/*
 * Checks how the program is set to start at login, from the quoted command line to the autostart
 * file that holds it. StartupEntry turns a program path into a command, RunKeyStartup stores that
 * command as the Exec line of a desktop entry, and InMemoryStartup keeps the choice in memory and
 * logs it. The tests that write an entry do so in a TempFolder of their own and compare or probe
 * real files there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "viewmodels/services/InMemoryStartup.h"
#include "viewmodels/services/RunKeyStartup.h"
#include "viewmodels/services/StartupEntry.h"

namespace pelmorant {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// Inside the quotes, a double quote or dollar sign gets a backslash, while a percent sign is
// doubled because a single one starts a field code in an Exec line. A space needs no more than the
// quotes.
TEST(StartupEntryTest, QuotesTheProgramAndStartsItMinimized) {
  const struct {
    std::string Program;
    std::string Command;
  } cases[] = {
      {"/opt/Pelmorant/bin/pelmorant", R"("/opt/Pelmorant/bin/pelmorant" --minimized)"},
      {"/home/a b/pelmorant", R"("/home/a b/pelmorant" --minimized)"},
      {R"(/home/"q"/pelmorant)", R"("/home/\"q\"/pelmorant" --minimized)"},
      {"/home/$USER/pelmorant", R"("/home/\$USER/pelmorant" --minimized)"},
      {"/home/100%/pelmorant", R"("/home/100%%/pelmorant" --minimized)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartupEntry::CommandFor(c.Program), c.Command);
    EXPECT_EQ(StartupEntry::UnavailableFor(c.Program), std::nullopt);
  }
}

// The file carries one more layer of escaping than the command: a backslash is itself doubled in a
// desktop entry string. So /home/$x/pelmorant becomes \$x in the command and \\$x in the file,
// while %% is the same in both.
TEST(RunKeyStartupTest, EnablingWritesTheEntryThatStartsThisProgram) {
  const struct {
    std::string Program;
    std::string ExecLine;
  } cases[] = {
      {"/home/a b/pelmorant", R"(Exec="/home/a b/pelmorant" --minimized)"},
      {R"(/home/"q"/pelmorant)", R"(Exec="/home/\\"q\\"/pelmorant" --minimized)"},
      {"/home/$x/pelmorant", R"(Exec="/home/\\$x/pelmorant" --minimized)"},
      {"/home/50%/pelmorant", R"(Exec="/home/50%%/pelmorant" --minimized)"},
  };
  for (const auto& c : cases) {
    const TempFolder folder;
    // The autostart folder does not exist yet, so SetEnabled must create it before it writes the
    // entry.
    RunKeyStartup startup(AutostartEntry(folder / "autostart" / "pelmorant.desktop"), c.Program);
    ASSERT_TRUE(startup.SetEnabled(true).Ok());
    EXPECT_EQ(ReadText(folder / "autostart" / "pelmorant.desktop"),
              "[Desktop Entry]\nType=Application\nName=Pelmorant\n" + c.ExecLine + "\n");
    EXPECT_TRUE(startup.IsEnabled());
    // Value gives the command with the file's doubled backslashes undone, so it can be compared
    // directly with CommandFor.
    EXPECT_EQ(startup.Value(), StartupEntry::CommandFor(c.Program));
  }
}

TEST(RunKeyStartupTest, DisablingTwiceSucceedsBothTimes) {
  const TempFolder folder;
  RunKeyStartup startup(AutostartEntry(folder / "pelmorant.desktop"), "/opt/p");
  ASSERT_TRUE(startup.SetEnabled(true).Ok());
  EXPECT_TRUE(startup.SetEnabled(false).Ok());
  // The first call has already removed the file; a missing entry counts as success here, not as a
  // failed removal.
  EXPECT_TRUE(startup.SetEnabled(false).Ok());
  EXPECT_FALSE(startup.IsEnabled());
  EXPECT_FALSE(std::filesystem::exists(folder / "pelmorant.desktop"));
}

// IsEnabled asks whether the entry starts something, not whether it starts this copy:
// /other/pelmorant counts although the program here is /opt/p. An entry without Exec, one with
// Hidden=true and a missing file all count as off.
TEST(RunKeyStartupTest, IsEnabledWhenAnyEntryStartsAProgram) {
  const struct {
    const char* Name;
    const char* Text;
    bool Enabled;
  } cases[] = {
      {"no Exec", "[Desktop Entry]\nType=Application\n", false},
      {"hidden", "[Desktop Entry]\nExec=\"/opt/p\" --minimized\nHidden=true\n", false},
      {"another program", "[Desktop Entry]\nExec=\"/other/pelmorant\" --minimized\n", true},
  };
  for (const auto& c : cases) {
    const TempFolder folder;
    WriteText(folder / "pelmorant.desktop", c.Text);
    EXPECT_EQ(RunKeyStartup(AutostartEntry(folder / "pelmorant.desktop"), "/opt/p").IsEnabled(), c.Enabled) << c.Name;
  }
  const TempFolder empty;
  EXPECT_FALSE(RunKeyStartup(AutostartEntry(empty / "pelmorant.desktop"), "/opt/p").IsEnabled());
}

TEST(RunKeyStartupTest, AFailedWriteCarriesTheSystemsMessageAndKeepsTheEntry) {
  const TempFolder folder;
  // A plain file takes the place of the parent folder, so the write fails whatever rights the user
  // has.
  WriteText(folder / "autostart", "a file where the folder belongs");
  RunKeyStartup startup(AutostartEntry(folder / "autostart" / "pelmorant.desktop"), "/opt/p");
  const Result<> enabled = startup.SetEnabled(true);
  ASSERT_FALSE(enabled.Ok());
  EXPECT_EQ(*enabled.Error(), "Not a directory");
  EXPECT_FALSE(startup.IsEnabled());
}

TEST(InMemoryStartupTest, RemembersTheChoiceLogsEachChangeAndTouchesNoFile) {
  const TempFolder folder;
  // Points the configuration folder at the empty temporary one, so a stray autostart write would
  // show up in the is_empty check at the end.
  const testing::ScopedEnvironment config({{"XDG_CONFIG_HOME", folder.Path().string()}});
  std::vector<std::string> lines;
  InMemoryStartup startup([&](const std::string& line) { lines.push_back(line); });
  EXPECT_FALSE(startup.IsEnabled());
  EXPECT_TRUE(startup.SetEnabled(true).Ok());
  EXPECT_TRUE(startup.IsEnabled());
  EXPECT_TRUE(startup.SetEnabled(false).Ok());
  EXPECT_EQ(lines, (std::vector<std::string>{"Test mode: Start at login set to True (autostart entry untouched).",
                                             "Test mode: Start at login set to False (autostart entry untouched)."}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace pelmorant
