// The class names of a process's Screen Ink windows, from its first window on (a suite of its
// own, so that no other test's window came first), and where each shows.
#include <gtest/gtest.h>

#include "Pelmorant.App/ink/ScreenInkDesktop.h"

namespace pelmorant {
namespace {

TEST(ScreenInkWindowClassTest, WindowsAreNumberedFromOneAndShowOnTheirMonitorAboveOthers) {
  testing::PrivateXServer server{testing::kInkScreenWidth, testing::kInkScreenHeight};
  testing::InkDesktop desktop;
  testing::InkReports reports;
  std::vector<std::unique_ptr<ScreenInkWindow>> windows;
  for (const std::int32_t x : {960, 2880, 100}) windows.push_back(testing::OpenInk(reports, x, 540));
  EXPECT_EQ(desktop.Ink(), std::nullopt) << "nothing shows yet";
  windows[1]->Command(ScreenInkCommand::Draw);
  ASSERT_TRUE(reports.WaitLogged("Screen Ink: Draw, now Draw, 1920x1080 at (1920, 0)"));
  EXPECT_EQ(desktop.GeometryOf(desktop.Ink().value()), (testing::InkDesktop::Geometry{1920, 0, 1920, 1080}));
  windows[0]->Command(ScreenInkCommand::Draw);
  windows[2]->Command(ScreenInkCommand::Draw);
  ASSERT_TRUE(reports.WaitUntil([&] { return reports.Events.size() >= 3; }));
  desktop.Sync();
  std::vector<std::string> classes;
  for (const auto& window : desktop.Mapped())
    if (!window.InputOnly && window.Id != desktop.Below()) classes.push_back(window.Class);
  std::sort(classes.begin(), classes.end());
  EXPECT_EQ(classes, (std::vector<std::string>{"Pelmorant.ScreenInk.1", "Pelmorant.ScreenInk.2",
                                               "Pelmorant.ScreenInk.3"}));
  EXPECT_EQ(desktop.Mapped().front().Id, desktop.Below()) << "all above the window below";
}

}  // namespace
}  // namespace pelmorant
