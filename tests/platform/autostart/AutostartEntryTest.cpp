#include "platform/autostart/AutostartEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/Files.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

TEST(AutostartEntryTest, LivesInTheUsersAutostartFolder) {
  const TempFolder folder;
  const testing::ScopedEnvironment config({{"XDG_CONFIG_HOME", folder.Path().string()}});
  EXPECT_EQ(AutostartEntry::InUserFolder("pelmorant.desktop"), folder / "autostart" / "pelmorant.desktop");
}

TEST(AutostartEntryTest, QuotesOneArgumentSoThatTheDesktopPassesItOnUnchanged) {
  const struct {
    std::string Text;
    std::string Quoted;
  } cases[] = {
      {"/opt/Pelmorant/pelmorant", R"("/opt/Pelmorant/pelmorant")"},
      {"/home/a b/pelmorant", R"("/home/a b/pelmorant")"},
      {R"(/x/"q"/p)", R"("/x/\"q\"/p")"},
      {"/x/$HOME/`id`/p", R"("/x/\$HOME/\`id\`/p")"},
      {R"(/x/back\slash)", R"("/x/back\\slash")"},
      {"/x/100%/%f", R"("/x/100%%/%%f")"},
  };
  for (const auto& c : cases) EXPECT_EQ(AutostartEntry::QuotedArgument(c.Text), c.Quoted) << c.Text;
}

TEST(AutostartEntryTest, WritesTheEntryOnOneLineEachAndReadsBackItsExecValue) {
  const TempFolder folder;
  const AutostartEntry entry(folder / "autostart" / "pelmorant.desktop");
  const std::string exec = R"("/x/a\\b\$c" --minimized)";
  entry.Write("Pelmorant", exec);
  EXPECT_EQ(ReadText(entry.File()),
            "[Desktop Entry]\nType=Application\nName=Pelmorant\nExec=\"/x/a\\\\\\\\b\\\\$c\" --minimized\n");
  EXPECT_EQ(entry.Exec(), exec);

  // A line break in a value stays escaped on the value's own line.
  entry.Write("Pelmorant", "\"/x/two\nlines\" --minimized");
  EXPECT_EQ(ReadText(entry.File()),
            "[Desktop Entry]\nType=Application\nName=Pelmorant\nExec=\"/x/two\\nlines\" --minimized\n");
  EXPECT_EQ(entry.Exec(), "\"/x/two\nlines\" --minimized");
  EXPECT_FALSE(std::filesystem::exists(entry.File().string() + ".new"));
}

TEST(AutostartEntryTest, ReadsNoExecValueWhereAPieceIsMissingOrTheEntryIsHidden) {
  const struct {
    const char* Name;
    std::optional<std::string> Text;
    std::optional<std::string> Exec;
  } cases[] = {
      {"no file", std::nullopt, std::nullopt},
      {"no Exec key", "[Desktop Entry]\nType=Application\nName=Pelmorant\n", std::nullopt},
      {"empty Exec", "[Desktop Entry]\nExec=\n", std::nullopt},
      {"hidden", "[Desktop Entry]\nExec=/usr/bin/other\nHidden=true\n", std::nullopt},
      {"other group", "[Desktop Action x]\nExec=/usr/bin/other\n", std::nullopt},
      {"not hidden", "[Desktop Entry]\nHidden=false\nExec=/usr/bin/other\n", "/usr/bin/other"},
      {"spaces and CR LF", "# made by hand\r\n[Desktop Entry]\r\nExec = \"/a b/p\" --minimized\r\n",
       "\"/a b/p\" --minimized"},
  };
  for (const auto& c : cases) {
    const TempFolder folder;
    const AutostartEntry entry(folder / "pelmorant.desktop");
    if (c.Text) WriteText(entry.File(), *c.Text);
    EXPECT_EQ(entry.Exec(), c.Exec) << c.Name;
  }
}

TEST(AutostartEntryTest, RemovesTheEntryAndAMissingOneIsNoError) {
  const TempFolder folder;
  const AutostartEntry entry(folder / "autostart" / "pelmorant.desktop");
  entry.Write("Pelmorant", "p");
  entry.Remove();
  EXPECT_FALSE(std::filesystem::exists(entry.File()));
  EXPECT_NO_THROW(entry.Remove());
}

}  // namespace
}  // namespace pelmorant
