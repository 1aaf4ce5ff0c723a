#include "platform/desktop/front/X11Clipboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "platform/desktop/front/XcbAtoms.h"
#include "support/CountWaiter.h"
#include "support/PrivateXServer.h"

namespace pelmorant {
namespace {

// A clipboard manager as desktops run one: it owns CLIPBOARD_MANAGER and, asked to save the
// clipboard (SAVE_TARGETS), takes every format of it through a clipboard of its own before it
// answers; a silent one never answers.
class ClipboardManager {
 public:
  explicit ClipboardManager(bool answers) : answers_(answers) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(connection_, window_, InternAtom(connection_, "CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
    saveTargets_ = InternAtom(connection_, "SAVE_TARGETS");
    thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
  }
  ~ClipboardManager() {
    thread_.request_stop();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    thread_.join();
    close(wake_);
    xcb_disconnect(connection_);
  }

  // What it saved when it was asked.
  std::optional<ClipboardSnapshot> Saved() {
    const std::lock_guard lock(mutex_);
    return saved_;
  }
  testing::CountWaiter Asked;

 private:
  void Serve(std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_, POLLIN, 0}};
      poll(fds, 2, -1);
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
          Answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        }
        std::free(event);
      }
    }
  }

  void Answer(const xcb_selection_request_event_t& request) {
    const bool save = request.target == saveTargets_;
    // Counted before the answer, which lets the asker go on.
    if (save) Asked.Add();
    if (save && !answers_) return;
    if (save) {
      std::optional<ClipboardSnapshot> saved = reader_->Take();
      const std::lock_guard lock(mutex_);
      saved_ = std::move(saved);
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                          InternAtom(connection_, "NULL"), 32, 0, nullptr);
    }
    xcb_selection_notify_event_t notify;
    std::memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = save ? request.property : XCB_NONE;
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection_);
  }

  const bool answers_;
  xcb_connection_t* const connection_ = xcb_connect(nullptr, nullptr);
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t saveTargets_ = XCB_NONE;
  const std::unique_ptr<X11Clipboard> reader_ = X11Clipboard::Open();
  const int wake_ = eventfd(0, EFD_CLOEXEC);
  std::mutex mutex_;
  std::optional<ClipboardSnapshot> saved_;
  std::jthread thread_;
};

// Text, HTML and a format large enough to travel in INCR pieces.
std::vector<ClipboardFormat> RichFormats() {
  std::vector<std::uint8_t> large(3u << 20);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  const std::string text = "kept at quit", html = "<b>kept</b> at quit";
  return {{"UTF8_STRING", "UTF8_STRING", 8, {text.begin(), text.end()}},
          {"text/html", "text/html", 8, {html.begin(), html.end()}},
          {"image/png", "image/png", 8, std::move(large)}};
}

TEST(X11ClipboardTest, AtQuitAClipboardManagerGetsEveryFormatOfOurs) {
  testing::PrivateXServer x;
  ClipboardManager manager(true);
  auto clipboard = X11Clipboard::Open();
  ASSERT_TRUE(clipboard);
  ASSERT_TRUE(clipboard->Offer(RichFormats()));
  clipboard.reset();
  EXPECT_EQ(manager.Asked.Count(), 1);
  const std::optional<ClipboardSnapshot> saved = manager.Saved();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->Whole);
  EXPECT_EQ(saved->Formats, RichFormats());
}

TEST(X11ClipboardTest, ASilentManagerDoesNotHoldTheQuitUp) {
  testing::PrivateXServer x;
  ClipboardManager manager(false);
  auto clipboard = X11Clipboard::Open();
  ASSERT_TRUE(clipboard);
  ASSERT_TRUE(clipboard->Offer(RichFormats()));
  clipboard.reset();
  EXPECT_TRUE(manager.Asked.WaitFor(1));
  EXPECT_FALSE(manager.Saved());
}

}  // namespace
}  // namespace pelmorant
