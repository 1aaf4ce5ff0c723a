// The plainest read of another app's focused field with libatspi, for the focus benchmark to
// compare with: on the calling thread and the default main context, the app of process PID found
// among the desktop's children, then a depth-first walk to the focused element, its role, states
// and text. Reads COUNT times and prints the mean nanoseconds per read and the last text.
#include <atspi/atspi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string FocusedTextOf(int pid) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  std::string value;
  const int apps = atspi_accessible_get_child_count(desktop, nullptr);
  for (int i = 0; i < apps; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (!app) continue;
    if (static_cast<int>(atspi_accessible_get_process_id(app, nullptr)) != pid) {
      g_object_unref(app);
      continue;
    }
    std::vector<AtspiAccessible*> pending = {app};
    while (!pending.empty()) {
      AtspiAccessible* element = pending.back();
      pending.pop_back();
      AtspiStateSet* states = atspi_accessible_get_state_set(element);
      const bool focused = element != app && states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
      if (states) g_object_unref(states);
      if (focused) {
        atspi_accessible_get_role(element, nullptr);
        if (AtspiText* text = atspi_accessible_get_text_iface(element)) {
          const int count = atspi_text_get_character_count(text, nullptr);
          if (gchar* chars = atspi_text_get_text(text, 0, count, nullptr)) {
            value = chars;
            g_free(chars);
          }
          g_object_unref(text);
        }
        g_object_unref(element);
        for (AtspiAccessible* left : pending) g_object_unref(left);
        pending.clear();
        break;
      }
      const int children = atspi_accessible_get_child_count(element, nullptr);
      for (int c = children - 1; c >= 0; --c) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(element, c, nullptr)) pending.push_back(child);
      }
      g_object_unref(element);
    }
    break;
  }
  g_object_unref(desktop);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int pid = std::atoi(argv[1]), count = std::atoi(argv[2]);
  if (atspi_init() != 0) return 1;
  std::string value = FocusedTextOf(pid);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) value = FocusedTextOf(pid);
  const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  std::printf("%lld %s\n", static_cast<long long>(spent.count() / count), value.c_str());
  return 0;
}
