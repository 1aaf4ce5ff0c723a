#include "platform/screen/CaptureCandidates.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/PlatformError.h"
#include "support/PrivateXServer.h"
#include "support/TestDesktop.h"

namespace pelmorant {
namespace {

std::vector<std::string> TitlesOf(const std::vector<CaptureCandidates::Window>& windows) {
  std::vector<std::string> titles;
  for (const auto& window : windows) titles.push_back(window.Title);
  return titles;
}

TEST(CaptureCandidatesTest, TheWholeScreenIsOneDisplayOfTheRootsSize) {
  testing::PrivateXServer server(1280, 720);
  auto displays = CaptureCandidates::Displays();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].X, 0);
  EXPECT_EQ(displays[0].Y, 0);
  EXPECT_EQ(displays[0].Width, 1280);
  EXPECT_EQ(displays[0].Height, 720);
  EXPECT_FALSE(displays[0].Device.empty());
  EXPECT_NE(displays[0].Handle, 0u);
}

TEST(CaptureCandidatesTest, ListsOnlyWindowsAUserWouldRecord) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  desktop.SetCardinals(desktop.Root(), "_NET_CURRENT_DESKTOP", "CARDINAL", {0});
  struct Case {
    std::string Title;
    std::function<void(testing::TestDesktop&, xcb_window_t)> Setup;
    bool Listed;
  };
  auto mapped = [](testing::TestDesktop& d, xcb_window_t w) { d.Map(w); };
  auto mappedWithAtom = [](std::string property, std::string value) {
    return [property, value](testing::TestDesktop& d, xcb_window_t w) {
      d.SetCardinals(w, property, "ATOM", {d.Atom(value)});
      d.Map(w);
    };
  };
  xcb_window_t owner = desktop.Make();
  const std::vector<Case> cases = {
      {"Normal", mapped, true},
      {"Dialog", mappedWithAtom("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"), true},
      {"Iconic", [](testing::TestDesktop& d, xcb_window_t w) { d.SetCardinals(w, "WM_STATE", "WM_STATE", {3, 0}); }, true},
      {"On every desktop", [](testing::TestDesktop& d, xcb_window_t w) {
         d.SetCardinals(w, "_NET_WM_DESKTOP", "CARDINAL", {0xFFFFFFFF});
         d.Map(w);
       }, true},
      {"Unmapped", [](testing::TestDesktop&, xcb_window_t) {}, false},
      {"", mapped, false},
      {"Transient", [owner](testing::TestDesktop& d, xcb_window_t w) {
         d.SetCardinals(w, "WM_TRANSIENT_FOR", "WINDOW", {owner});
         d.Map(w);
       }, false},
      {"Utility", mappedWithAtom("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY"), false},
      {"Desktop", mappedWithAtom("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP"), false},
      {"Skips the taskbar", mappedWithAtom("_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"), false},
      {"Other desktop", [](testing::TestDesktop& d, xcb_window_t w) {
         d.SetCardinals(w, "_NET_WM_DESKTOP", "CARDINAL", {1});
         d.Map(w);
       }, false},
  };
  std::vector<std::string> expected;
  for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
    // Made in reverse so that the first case ends on top.
    xcb_window_t window = desktop.Make();
    if (!it->Title.empty()) desktop.SetText(window, "WM_NAME", it->Title);
    it->Setup(desktop, window);
  }
  xcb_window_t overrideRedirect = desktop.Make(100, 50, true);
  desktop.SetText(overrideRedirect, "WM_NAME", "Override-redirect");
  desktop.Map(overrideRedirect);
  desktop.Sync();
  for (const auto& c : cases) {
    if (c.Listed) expected.push_back(c.Title);
  }
  EXPECT_EQ(TitlesOf(CaptureCandidates::Windows()), expected);
}

TEST(CaptureCandidatesTest, ATitledWindowIsListedWithItsProgramAndSize) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t window = desktop.Make(100, 50);
  std::array<char, 256> host{};
  ASSERT_EQ(gethostname(host.data(), host.size() - 1), 0);
  desktop.SetText(window, "_NET_WM_NAME", "Käse", "UTF8_STRING");
  desktop.SetText(window, "WM_NAME", "Kase");
  desktop.SetText(window, "WM_CLIENT_MACHINE", host.data());
  desktop.SetCardinals(window, "_NET_WM_PID", "CARDINAL", {static_cast<std::uint32_t>(getpid())});
  xcb_window_t elsewhere = desktop.Make(30, 20);
  desktop.SetText(elsewhere, "WM_NAME", "Elsewhere");
  desktop.SetText(elsewhere, "WM_CLIENT_MACHINE", std::string(host.data()) + "-other");
  desktop.SetCardinals(elsewhere, "_NET_WM_PID", "CARDINAL", {static_cast<std::uint32_t>(getpid())});
  desktop.Map(elsewhere);
  desktop.Map(window);
  desktop.Sync();
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<CaptureCandidates::Window> expected = {
      {.Handle = elsewhere, .Title = "Elsewhere", .Program = std::nullopt, .Width = 30, .Height = 20},
      {.Handle = window, .Title = "Käse", .Program = program, .Width = 100, .Height = 50},
  };
  EXPECT_EQ(CaptureCandidates::Windows(), expected);
  EXPECT_EQ(CaptureCandidates::ProgramOf(window), program);
  EXPECT_EQ(CaptureCandidates::ProgramOf(elsewhere), std::nullopt);
}

TEST(CaptureCandidatesTest, WindowsComeTopFirstWithAndWithoutTheStackingList) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t lower = desktop.Make();
  desktop.SetText(lower, "WM_NAME", "Lower");
  desktop.Map(lower);
  xcb_window_t upper = desktop.Make();
  desktop.SetText(upper, "WM_NAME", "Upper");
  desktop.Map(upper);
  desktop.Sync();
  EXPECT_EQ(TitlesOf(CaptureCandidates::Windows()), (std::vector<std::string>{"Upper", "Lower"}));
  // A window manager's stacking list (bottom first) takes precedence over the server's.
  desktop.SetCardinals(desktop.Root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", {upper, lower});
  desktop.Sync();
  EXPECT_EQ(TitlesOf(CaptureCandidates::Windows()), (std::vector<std::string>{"Lower", "Upper"}));
}

TEST(CaptureCandidatesTest, NoDisplayServerIsAPlatformError) {
  testing::ScopedEnvironment environment({{"DISPLAY", ":65000"}});
  EXPECT_THROW(CaptureCandidates::Displays(), PlatformError);
  EXPECT_THROW(CaptureCandidates::Windows(), PlatformError);
}

TEST(CaptureCandidatesTest, RecordsPrintTheirMembers) {
  CaptureCandidates::Display display{.Handle = 7, .Device = "screen", .X = 1, .Y = 2, .Width = 3, .Height = 4};
  EXPECT_EQ(display.ToString(), "Display { Handle = 7, Device = screen, X = 1, Y = 2, Width = 3, Height = 4 }");
  CaptureCandidates::Window window{.Handle = 9, .Title = "Notes", .Program = "/usr/bin/notes", .Width = 5, .Height = 6};
  EXPECT_EQ(window.ToString(), "Window { Handle = 9, Title = Notes, Program = /usr/bin/notes, Width = 5, Height = 6 }");
}

}  // namespace
}  // namespace pelmorant
