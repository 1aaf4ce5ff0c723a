#pragma once

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/SpawnedProgram.h"

namespace pelmorant::testing {

// The user's mouse on the private X server, played through xdotool, for a thread of the test's
// own while the test's thread runs the Qt event loop that takes part in a drag.
class XdoHand {
 public:
  static void MoveTo(int x, int y) { Run({"mousemove", std::to_string(x), std::to_string(y)}); }
  static void Press() { Run({"mousedown", "1"}); }
  static void Release() { Run({"mouseup", "1"}); }

  // Whether a program owns the selection that carries a drag's data: a drag is under way.
  static bool Dragging() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const char name[] = "XdndSelection";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    xcb_get_selection_owner_reply_t* owner =
        atom ? xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
             : nullptr;
    const bool owned = owner && owner->owner != XCB_NONE;
    free(owner);
    free(atom);
    xcb_disconnect(connection);
    return owned;
  }
  // Waits (20 s at most) until a drag is under way; whether it is.
  static bool WaitForDrag() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Dragging()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  // Runs xdotool with these words and waits for it.
  static void Run(const std::vector<std::string>& words) {
    SpawnedProgram tool("/usr/bin/xdotool", words);
    EXPECT_EQ(tool.Wait(), 0) << words.front();
  }
};

}  // namespace pelmorant::testing
