/*
 * Presses real key combinations on an X server and checks that the engine's switch hotkey reacts.
 * An X11Client types the keys, EngineEvents reports the state changes or problems they cause, and
 * a FeedView shows whether live or Clip frames reach the Output Feed. The last test covers an
 * engine that has no display at all.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "engine/camera/EngineTestKit.h"
#include "model/settings/Hotkey.h"
#include "support/MediaFiles.h"
#include "support/PrivateXServer.h"
#include "support/ScopedDisplay.h"
#include "support/X11Keys.h"

namespace pelmorant {
namespace {

using namespace testing;

constexpr std::int32_t kCtrlAlt = Hotkey::kCtrl | Hotkey::kAlt;

// A running engine on 30 pattern frames a second, on a private X server.
struct HotkeyEngine {
  // Declared first so that it is up before the constructor body starts the engine, and is
  // destroyed only after the destructor has shut the engine down.
  PrivateXServer server{1920, 1080};
  TempFolder folder;
  LogLines log;
  std::shared_ptr<PelmorantEngine> engine;
  std::unique_ptr<EngineEvents> events;

  HotkeyEngine() {
    engine =
        PelmorantEngine::StartAsync(TestOptions(folder), std::make_shared<PacedPatternSource>(), log.Callback()).Engine;
    events = std::make_unique<EngineEvents>(*engine);
  }
  ~HotkeyEngine() { engine->DisposeAsync().Wait(); }
};

TEST(EngineSwitchHotkeyTest, TheHotkeyTogglesBetweenLiveAndTheStandInFromAnyApplication) {
  HotkeyEngine run;
  MakeNumberedClip(run.folder / "wave.mp4", 45);
  ASSERT_TRUE(run.engine->ImportClip(run.folder / "wave.mp4", "Wave").Ok());
  ASSERT_TRUE(run.engine->SelectClip("Wave").Ok());
  ASSERT_TRUE(WaitUntil([&] { return run.engine->LiveStatus() == LiveSourceStatus::Ok; }));
  const auto registered = run.engine->RegisterSwitchHotkey(kCtrlAlt, 'S');
  ASSERT_TRUE(registered.Ok()) << *registered.Error();
  EXPECT_EQ(registered.Value(), "Ctrl+Alt+S");
  // One hotkey at a time: the second request is refused, and the message names the combination
  // still held.
  EXPECT_EQ(run.engine->RegisterSwitchHotkey(kCtrlAlt, 'B').Error(), "A hotkey is already registered (Ctrl+Alt+S).");

  FeedView feed(run.engine->FeedName());
  X11Client user;
  user.Type({XK_Control_L, XK_Alt_L, XK_s});
  ASSERT_TRUE(run.events->WaitForEvent("state StandIn"));
  // The Clip's flat frames carry no pattern seed.
  const auto clip =
      feed.WaitUntil(UtcNowTicks, [](const auto& s) { return s.Status == FrameReadStatus::Fresh && !s.Seed; });
  EXPECT_EQ(clip.Seed, std::nullopt);

  user.Type({XK_Control_L, XK_Alt_L, XK_s});
  ASSERT_TRUE(run.events->WaitForEvent("state Live"));
  // The state event may come before the first live frame is written, so the feed is polled until a
  // fresh frame with a pattern seed appears.
  const auto live =
      feed.WaitUntil(UtcNowTicks, [](const auto& s) { return s.Status == FrameReadStatus::Fresh && s.Seed; });
  EXPECT_TRUE(live.Seed.has_value());
}

// No Clip was imported or selected, so the key press has nothing to switch to. Nobody called a
// method that could return the error, which is why it arrives as an event.
TEST(EngineSwitchHotkeyTest, ARefusedSwitchIsRaisedAsAProblem) {
  HotkeyEngine run;
  ASSERT_TRUE(run.engine->RegisterSwitchHotkey(kCtrlAlt, 'S').Ok());
  X11Client user;
  user.Type({XK_Control_L, XK_Alt_L, XK_s});
  EXPECT_TRUE(run.events->WaitForEvent("Problem: Hotkey: No Clip is selected (use select <name>)."));
  run.engine->UnregisterSwitchHotkey();
  // Registering again succeeds only if the earlier registration is gone; otherwise the engine
  // would answer that a hotkey is already registered.
  EXPECT_TRUE(run.engine->RegisterSwitchHotkey(kCtrlAlt, 'S').Ok()) << "the first hotkey was not let go";
}

TEST(EngineSwitchHotkeyTest, WithoutAnXDisplayTheEngineRunsWithoutItsHotkey) {
  ScopedDisplay none(std::nullopt);
  TempFolder folder;
  LogLines log;
  auto engine =
      PelmorantEngine::StartAsync(TestOptions(folder), std::make_shared<FakeLiveSource>(), log.Callback()).Engine;
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->RegisterSwitchHotkey(kCtrlAlt, 'S').Error(), "Hotkeys need an X11 display.");
  engine->DisposeAsync().Wait();
  // Read after the shutdown has finished, so lines logged while stopping would count too. The
  // missing display is reported only through the returned error.
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace pelmorant
