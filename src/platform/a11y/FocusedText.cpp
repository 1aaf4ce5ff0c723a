#include "platform/a11y/FocusedText.h"

#include <atspi/atspi.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmorant {

namespace {

// Releases a GObject reference when it goes.
struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

// One request: given up when its caller stopped waiting.
struct Request {
  std::int32_t Pid = 0;
  const FocusedText::Worker* Worker = nullptr;
  std::mutex Mutex;
  std::condition_variable Done;
  bool Finished = false, GivenUp = false;
  FocusedReading Reading;
};

// Whether the last call answered; a call that failed (a timeout too) ends the query.
bool Answered(GError*& error) {
  if (!error) return true;
  g_clear_error(&error);
  return false;
}

bool HasState(AtspiAccessible* element, AtspiStateType state, bool& answered) {
  const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(element));
  answered = states != nullptr;
  return states && atspi_state_set_contains(states.get(), state);
}

// The focused element below `app`: through its Collection interface when it offers one, else a
// depth-first walk of at most kWalkLimit elements.
constexpr int kWalkLimit = 2000;

Ref<AtspiAccessible> Focused(AtspiAccessible* app, bool& failed) {
  GError* error = nullptr;
  if (const Ref<AtspiCollection> collection(atspi_accessible_get_collection_iface(app)); collection) {
    const Ref<AtspiStateSet> states(atspi_state_set_new(nullptr));
    atspi_state_set_add(states.get(), ATSPI_STATE_FOCUSED);
    const Ref<AtspiMatchRule> rule(atspi_match_rule_new(states.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                                        ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE,
                                                        nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
    GArray* matches = atspi_collection_get_matches(collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1,
                                                   TRUE, &error);
    if (matches) {
      Ref<AtspiAccessible> found;
      if (matches->len > 0) found.reset(static_cast<AtspiAccessible*>(g_object_ref(g_array_index(matches, AtspiAccessible*, 0))));
      for (guint i = 0; i < matches->len; ++i) g_object_unref(g_array_index(matches, AtspiAccessible*, i));
      g_array_free(matches, TRUE);
      return found;
    }
    g_clear_error(&error);
  }
  std::vector<Ref<AtspiAccessible>> pending;
  pending.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(app)));
  for (int visited = 0; !pending.empty() && visited < kWalkLimit; ++visited) {
    Ref<AtspiAccessible> element = std::move(pending.back());
    pending.pop_back();
    bool answered = false;
    if (HasState(element.get(), ATSPI_STATE_FOCUSED, answered) && element.get() != app) return element;
    if (!answered) {
      failed = true;
      return nullptr;
    }
    const int count = atspi_accessible_get_child_count(element.get(), &error);
    if (!Answered(error)) {
      failed = true;
      return nullptr;
    }
    for (int i = count - 1; i >= 0; --i) {
      Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(element.get(), i, &error));
      if (!Answered(error)) {
        failed = true;
        return nullptr;
      }
      if (child) pending.push_back(std::move(child));
    }
  }
  return nullptr;
}

FocusedReading Query(std::int32_t pid) {
  GError* error = nullptr;
  const Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
  if (!desktop) return {};
  const int apps = atspi_accessible_get_child_count(desktop.get(), &error);
  if (!Answered(error)) return {};
  for (int i = 0; i < apps; ++i) {
    const Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
    if (!Answered(error)) return {};
    if (!app) continue;
    const guint appPid = atspi_accessible_get_process_id(app.get(), &error);
    if (!Answered(error) || static_cast<std::int32_t>(appPid) != pid) continue;
    bool failed = false;
    const Ref<AtspiAccessible> focus = Focused(app.get(), failed);
    if (!focus) return {};
    FocusedReading reading;
    reading.Password = atspi_accessible_get_role(focus.get(), &error) == ATSPI_ROLE_PASSWORD_TEXT;
    if (!Answered(error)) return {};
    const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(focus.get()));
    if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_READ_ONLY)) {
      reading.ReadOnly = true;
    } else if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE)) {
      reading.ReadOnly = false;
    }
    if (const Ref<AtspiText> text(atspi_accessible_get_text_iface(focus.get())); text) {
      const gint count = atspi_text_get_character_count(text.get(), &error);
      if (!Answered(error)) return reading;
      const gint end = std::min<gint>(count, static_cast<gint>(FocusedText::kValueLimit));
      gchar* value = atspi_text_get_text(text.get(), 0, end, &error);
      if (Answered(error) && value) reading.Value = value;
      g_free(value);
    }
    return reading;
  }
  return {};
}

// Whether the environment names a session bus or the accessibility bus, as the library looks
// for them; without either it would fail inside the bus library.
bool BusNamed() {
  for (const char* name : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

// libatspi keeps one connection per process and cannot start again once it ended: one worker
// serves every reader of the process, until the process ends.
struct FocusedText::Worker {
  GMainContext* Context = g_main_context_new();
  GMainLoop* Loop = g_main_loop_new(Context, FALSE);
  // Set on the worker's thread before its loop runs, read only there.
  bool Connected = false;
  std::jthread Thread;

  static Worker& Shared() {
    static Worker worker;
    return worker;
  }

  Worker() {
    Thread = std::jthread([this] {
      pthread_setname_np(pthread_self(), "Pelmorant focus");
      g_main_context_push_thread_default(Context);
      // Without an accessibility bus (no session bus to ask for it) every reading stays empty.
      if (BusNamed() && atspi_init() == 0) {
        atspi_set_main_context(Context);
        atspi_set_timeout(static_cast<gint>(kCallTimeout.count()), static_cast<gint>(kCallTimeout.count()));
        Connected = true;
      }
      g_main_loop_run(Loop);
      g_main_context_pop_thread_default(Context);
    });
  }
  ~Worker() {
    g_main_context_invoke(Context, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, Loop);
    Thread.join();
  }
};

FocusedText::FocusedText() : worker_(Worker::Shared()) {}

FocusedText::~FocusedText() = default;

FocusedReading FocusedText::Read(std::int32_t pid, std::chrono::milliseconds limit) {
  auto request = std::make_shared<Request>();
  request->Pid = pid;
  request->Worker = &worker_;
  auto* held = new std::shared_ptr<Request>(request);
  g_main_context_invoke_full(
      worker_.Context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        const std::shared_ptr<Request>& request = *static_cast<std::shared_ptr<Request>*>(data);
        {
          const std::lock_guard lock(request->Mutex);
          if (request->GivenUp) return G_SOURCE_REMOVE;
        }
        FocusedReading reading = request->Worker->Connected ? Query(request->Pid) : FocusedReading{};
        const std::lock_guard lock(request->Mutex);
        request->Reading = std::move(reading);
        request->Finished = true;
        request->Done.notify_all();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::shared_ptr<Request>*>(data); });
  std::unique_lock lock(request->Mutex);
  if (!request->Done.wait_for(lock, limit, [&] { return request->Finished; })) {
    request->GivenUp = true;
    return {};
  }
  return request->Reading;
}

}  // namespace pelmorant
