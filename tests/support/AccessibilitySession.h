#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/text/FocusedField.h"
#include "model/core/ManualDispatcher.h"
#include "support/PrivateXServer.h"
#include "support/RunTask.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"
#include "support/TextPeer.h"

namespace pelmorant::testing {

// A private X server and session bus, with a home and runtime folder of their own, for one suite:
// the accessibility library connects once per process, and the bus starts the accessibility bus
// and its registry when the first peer asks for them.
struct AccessibilitySession {
  TempFolder Folder;
  bool Made = std::filesystem::create_directories(Folder.Path() / "run");
  std::string Address = "unix:path=" + (Folder.Path() / "bus").string();
  ScopedEnvironment Environment{{"DBUS_SESSION_BUS_ADDRESS", Address},
                                {"HOME", Folder.Path().string()},
                                {"XDG_RUNTIME_DIR", (Folder.Path() / "run").string()}};
  SpawnedProgram Bus{"/usr/bin/dbus-daemon", {"--session", "--nofork", "--address=" + Address}};
  PrivateXServer X;
};

// The environment that turns the accessibility of the test program "textpeer" on.
inline const std::vector<std::pair<std::string, std::string>> kAccessibleEnvironment = {
    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};

// The test program "textpeer", in front, with its accessibility on.
inline TextPeer AccessiblePeer(const std::vector<std::string>& arguments) {
  return TextPeer(arguments, true, kAccessibleEnvironment);
}

// Reads until the app in front has joined the accessibility bus (its first readings are empty).
inline FocusedBox FirstReading(ManualDispatcher& ui, FocusedField& field) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  FocusedBox box;
  while (box == FocusedBox{} && std::chrono::steady_clock::now() < end) box = RunOnDispatcher(ui, field.ReadAsync());
  return box;
}

}  // namespace pelmorant::testing
