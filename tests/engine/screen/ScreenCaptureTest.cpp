/*
 * Opens windows and displays as capture items on a private X server and checks their kind, their
 * minimised state and the exact error texts. Failures come back as an error text in the result,
 * not as exceptions. The last test needs no server: it checks which exception types the recorder
 * counts as failed platform calls.
 */
#include "engine/screen/ScreenCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/screen/ScreenRecorder.h"
#include "platform/core/PlatformError.h"
#include "platform/screen/CaptureCandidates.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestDesktop.h"

namespace pelmorant {
namespace {

TEST(ScreenCaptureTest, AWindowThatIsGoneIsNotAWindow) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t gone = desktop.Make();
  // The id belonged to a real window, so the test covers a handle that has gone stale.
  desktop.Destroy(gone);
  desktop.Sync();
  auto item = ScreenCapture::ForWindow(gone);
  // The handle is shown in upper-case hexadecimal: 2097162 would read "0x20000A is not a window."
  EXPECT_EQ(item.Error(), fmt::format("0x{:X} is not a window.", gone));
  EXPECT_EQ(item.Value(), nullptr);
  // Create goes by another path than ForWindow for the same dead handle: its text names the failed
  // call and the X error.
  EXPECT_EQ(ScreenCapture::Create(gone, false).Error(),
            "The display server cannot capture that window: xcb_get_window_attributes failed: BadWindow");
}

TEST(ScreenCaptureTest, WindowsAndDisplaysOpenAsItemsOfTheirKind) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t window = desktop.Make();
  desktop.Map(window);
  desktop.Sync();
  auto windowItem = ScreenCapture::ForWindow(window);
  ASSERT_TRUE(windowItem.Ok()) << *windowItem.Error();
  EXPECT_EQ(windowItem.Value()->Kind(), CaptureItemKind::Window);
  EXPECT_EQ(windowItem.Value()->Handle(), window);
  EXPECT_FALSE(ScreenCapture::IsMinimised(*windowItem.Value()));
  desktop.Unmap(window);
  desktop.Sync();
  // The same item is asked again after the unmap, so the answer must come from the window's
  // present state and not from when the item was opened.
  EXPECT_TRUE(ScreenCapture::IsMinimised(*windowItem.Value()));

  auto display = CaptureCandidates::Displays().front();
  // For a display the handle is the atom of the monitor's name, and the second argument selects
  // display over window.
  auto displayItem = ScreenCapture::Create(display.Handle, true);
  ASSERT_TRUE(displayItem.Ok()) << *displayItem.Error();
  EXPECT_EQ(displayItem.Value()->Kind(), CaptureItemKind::Display);
  EXPECT_FALSE(ScreenCapture::IsMinimised(*displayItem.Value()));
  // Asking for the atom gives a valid number that no monitor bears, so the lookup fails on the
  // name and the text carries that number.
  EXPECT_EQ(ScreenCapture::Create(desktop.Atom("NO_SUCH_MONITOR"), true).Error(),
            fmt::format("The display server cannot capture that display: xcb_randr_get_monitors failed: no monitor "
                        "has the name atom {}",
                        desktop.Atom("NO_SUCH_MONITOR")));
}

TEST(ScreenCaptureTest, WithoutADisplayServerNothingCanBeCaptured) {
  testing::ScopedEnvironment environment({{"DISPLAY", ":99999"}});
  // The reason after the last colon depends on how the connection fails, so just the start is
  // matched.
  EXPECT_THAT(*ScreenCapture::ForWindow(1).Error(),
              ::testing::StartsWith("The display server cannot capture that window: xcb_connect failed: "));
  EXPECT_THAT(*ScreenCapture::Create(1, true).Error(),
              ::testing::StartsWith("The display server cannot capture that display: xcb_connect failed: "));
}

// Stands for a more specific platform error, to show that the check accepts subclasses and not
// just the exact type.
class DerivedPlatformError : public PlatformError {
 public:
  DerivedPlatformError() : PlatformError("call", 1) {}
};

TEST(ScreenCaptureTest, OnlyFailedPlatformCallsAreInteropFailures) {
  struct Case {
    const char* Name;
    std::function<bool()> Test;
    bool Expected;
  };
  const std::vector<Case> cases = {
      {"PlatformError", [] { return ScreenRecorder::IsInteropFailure(PlatformError("call", 1)); }, true},
      {"derived", [] { return ScreenRecorder::IsInteropFailure(DerivedPlatformError()); }, true},
      {"runtime_error", [] { return ScreenRecorder::IsInteropFailure(std::runtime_error("x")); }, false},
      {"invalid_argument", [] { return ScreenRecorder::IsInteropFailure(std::invalid_argument("x")); }, false},
      {"logic_error", [] { return ScreenRecorder::IsInteropFailure(std::logic_error("x")); }, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Test(), c.Expected) << c.Name;
}

}  // namespace
}  // namespace pelmorant
