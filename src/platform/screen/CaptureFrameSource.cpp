// The capture thread: waits on its own display connection for DAMAGE notices, the window's
// structure events or the monitors' changes, and, while the cursor is recorded, polls the
// pointer once a period; after a change it grabs through MIT-SHM at most once a period: a
// window from its Composite pixmap, else its area of the screen.
#include "platform/screen/CaptureFrameSource.h"

#include <poll.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <future>
#include <optional>
#include <thread>

#include "platform/core/PlatformError.h"
#include "platform/core/SystemClocks.h"
#include "platform/core/WakeEvent.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/ShmGrabber.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbCursor.h"

namespace pelmorant {

struct CaptureFrameSource::Wake : WakeEvent {
  // The capture thread, set before its start is reported.
  std::thread::id thread;
};

namespace {

// How often the pointer is asked for its place when the caller's period is shorter.
constexpr std::int64_t kCaptureShortestPointerPoll = 40'000;  // 4 ms

// Everything the capture thread owns.
class CaptureLoop {
 public:
  CaptureLoop(std::uint64_t handle, CaptureItemKind kind, CaptureFrameOptions options,
              std::shared_ptr<CaptureFrameSource::Wake> wake)
      : handle_(static_cast<xcb_window_t>(handle)), kind_(kind), options_(std::move(options)), wake_(std::move(wake)) {}

  ~CaptureLoop() {
    if (pixmap_ != 0) xcb_free_pixmap(x_->Get(), pixmap_);
  }

  // Sets the watch up on the thread's own connection.
  void Start() {
    x_.emplace();
    grabber_.emplace(*x_);
    auto damageEvents = x_->Extension(&xcb_damage_id);
    if (!damageEvents) throw PlatformError("xcb_damage_query_version", 0, "the display server offers no DAMAGE");
    damageEvents_ = *damageEvents;
    // Each extension is told the version this code speaks before its first use.
    std::free(xcb_damage_query_version_reply(x_->Get(), xcb_damage_query_version(x_->Get(), 1, 1), nullptr));
    xcb_drawable_t watched = x_->Root();
    if (kind_ == CaptureItemKind::Window) {
      composited_ = x_->Extension(&xcb_composite_id).has_value();
      if (composited_) {
        std::free(xcb_composite_query_version_reply(x_->Get(), xcb_composite_query_version(x_->Get(), 0, 4), nullptr));
      }
      const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      if (auto error = xcb_request_check(
              x_->Get(), xcb_change_window_attributes_checked(x_->Get(), handle_, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        throw PlatformError("xcb_change_window_attributes", 0, "BadWindow");
      }
      // The server keeps the window's pixels whole in a pixmap of its own while others cover it.
      if (composited_) xcb_composite_redirect_window(x_->Get(), handle_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
      watched = handle_;
      ReadWindow();
    } else {
      auto randrEvents = x_->Extension(&xcb_randr_id);
      if (!randrEvents) throw PlatformError("xcb_randr_query_version", 0, "the display server offers no RandR");
      std::free(xcb_randr_query_version_reply(x_->Get(), xcb_randr_query_version(x_->Get(), 1, 5), nullptr));
      randrEvents_ = *randrEvents;
      xcb_randr_select_input(x_->Get(), x_->Root(),
                             XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                 XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
      ReadDisplay();
      if (closed_) throw PlatformError("xcb_randr_get_monitors", 0, "the monitor is gone");
    }
    damage_ = xcb_generate_id(x_->Get());
    xcb_damage_create(x_->Get(), damage_, watched, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    if (options_.Cursor) cursor_.emplace(*x_);
    xcb_flush(x_->Get());
  }

  // Delivers pictures until the wake-up or the item's end.
  void Run() {
    Changed(MonotonicClockNow().count());  // the first picture comes at start
    std::array<pollfd, 2> fds = {pollfd{xcb_get_file_descriptor(x_->Get()), POLLIN, 0}, pollfd{wake_->Fd(), POLLIN, 0}};
    const std::int64_t pointerPoll = std::max(options_.Period, kCaptureShortestPointerPoll);
    std::int64_t nextPointerPoll = 0;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(x_->Get())) {
        Handle(*TakeXcbReply(event));
      }
      if (xcb_connection_has_error(x_->Get())) closed_ = true;  // the display server went away
      if (closed_) {
        if (options_.Closed) options_.Closed();
        return;
      }
      std::int64_t now = MonotonicClockNow().count();
      if (cursor_ && now >= nextPointerPoll) {
        if (cursor_->Refresh(area_)) Changed(now);
        nextPointerPoll = now + pointerPoll;
      }
      if (changedAt_ && shown_ && now >= nextGrab_) {
        Deliver();
        nextGrab_ = now + options_.Period;
      }
      int timeout = -1;
      if (changedAt_ && shown_) timeout = MillisecondsUntil(nextGrab_, now);
      if (cursor_)
        timeout = timeout < 0 ? MillisecondsUntil(nextPointerPoll, now)
                              : std::min(timeout, MillisecondsUntil(nextPointerPoll, now));
      xcb_flush(x_->Get());
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
    }
  }

 private:
  // Whole milliseconds until `deadline`, rounded up.
  static int MillisecondsUntil(std::int64_t deadline, std::int64_t now) {
    return static_cast<int>(std::max<std::int64_t>(0, (deadline - now + 9'999) / 10'000));
  }

  void Changed(std::int64_t now) {
    if (!changedAt_) changedAt_ = now;
  }

  void Handle(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == 0) return;  // an error of a request whose outcome the next grab shows
    if (cursor_ && cursor_->TakeEvent(event)) return;
    if (type == damageEvents_ + XCB_DAMAGE_NOTIFY) {
      Changed(MonotonicClockNow().count());
    } else if (kind_ == CaptureItemKind::Display) {
      if (type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEvents_ + XCB_RANDR_NOTIFY) {
        ReadDisplay();
      }
    } else if (type == XCB_DESTROY_NOTIFY) {
      closed_ = true;
    } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY ||
               type == XCB_REPARENT_NOTIFY) {
      ReadWindow();
    }
  }

  // The monitor's place and size now; closed when it is gone.
  void ReadDisplay() {
    auto display = FindDisplay(*x_, handle_);
    if (!display) {
      closed_ = true;
      return;
    }
    ScreenArea area{display->X, display->Y, display->Width, display->Height};
    if (area != area_) Changed(MonotonicClockNow().count());
    area_ = area;
    shown_ = area.Width > 0 && area.Height > 0;
  }

  // The window's place, size and visibility now, with a new name for its pixmap, which the
  // server replaces when the window is resized or mapped.
  void ReadWindow() {
    auto attributes = TakeXcbReply(
        xcb_get_window_attributes_reply(x_->Get(), xcb_get_window_attributes(x_->Get(), handle_), nullptr));
    auto geometry = TakeXcbReply(xcb_get_geometry_reply(x_->Get(), xcb_get_geometry(x_->Get(), handle_), nullptr));
    auto place = TakeXcbReply(xcb_translate_coordinates_reply(
        x_->Get(), xcb_translate_coordinates(x_->Get(), handle_, x_->Root(), 0, 0), nullptr));
    if (!attributes || !geometry || !place) {
      closed_ = true;
      return;
    }
    area_ = ScreenArea{place->dst_x, place->dst_y, geometry->width, geometry->height};
    const bool shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    if (pixmap_ != 0) xcb_free_pixmap(x_->Get(), pixmap_);
    pixmap_ = 0;
    if (shown && composited_) {
      pixmap_ = xcb_generate_id(x_->Get());
      xcb_composite_name_window_pixmap(x_->Get(), handle_, pixmap_);
    }
    if (shown && (!shown_ || size_ != CaptureSize{area_.Width, area_.Height})) Changed(MonotonicClockNow().count());
    shown_ = shown;
  }

  void Deliver() {
    // Changes after this request raise a new notice; the grab below shows every earlier one.
    xcb_damage_subtract(x_->Get(), damage_, XCB_NONE, XCB_NONE);
    // Without Composite a window is read as its area of the screen shows it.
    const bool ownPixels = kind_ == CaptureItemKind::Window && composited_;
    std::span<std::uint8_t> bgra = grabber_->Grab(ownPixels ? pixmap_ : x_->Root(), ownPixels ? 0 : area_.X,
                                                  ownPixels ? 0 : area_.Y, area_.Width, area_.Height);
    const std::int64_t time = *changedAt_;
    changedAt_.reset();
    if (bgra.empty()) return;  // gone or resized meanwhile: its event follows
    if (cursor_) cursor_->DrawOnto(bgra, area_);
    size_ = CaptureSize{area_.Width, area_.Height};
    if (options_.Frame) options_.Frame(CaptureFrame{.Bgra = bgra, .Size = size_, .Time = time});
  }

  const xcb_window_t handle_;
  const CaptureItemKind kind_;
  const CaptureFrameOptions options_;
  const std::shared_ptr<CaptureFrameSource::Wake> wake_;
  std::optional<XcbConnection> x_;
  std::optional<ShmGrabber> grabber_;
  std::optional<XcbCursor> cursor_;
  std::uint8_t damageEvents_ = 0;
  std::uint8_t randrEvents_ = 0;
  xcb_damage_damage_t damage_ = 0;
  // Whether the window is read from its Composite pixmap.
  bool composited_ = false;
  xcb_pixmap_t pixmap_ = 0;
  // What is captured, in root coordinates; whether it can be seen; the size last delivered.
  ScreenArea area_;
  bool shown_ = false;
  CaptureSize size_;
  bool closed_ = false;
  // When the first change not yet delivered was seen.
  std::optional<std::int64_t> changedAt_;
  std::int64_t nextGrab_ = 0;
};

}  // namespace

CaptureFrameSource::CaptureFrameSource(std::uint64_t handle, CaptureItemKind kind, CaptureFrameOptions options)
    : wake_(std::make_shared<Wake>()) {
  auto loop = std::make_shared<CaptureLoop>(handle, kind, std::move(options), wake_);
  auto started = std::make_shared<std::promise<void>>();
  std::future<void> ready = started->get_future();
  thread_ =
      BoundedThread("Pelmorant screen capture", ThreadPriority::Normal, [loop, started, wake = wake_](std::stop_token) {
        wake->thread = std::this_thread::get_id();
        try {
          loop->Start();
        } catch (...) {
          started->set_exception(std::current_exception());
          return;
        }
        started->set_value();
        loop->Run();
      });
  try {
    ready.get();
  } catch (...) {
    thread_.Join();  // it ends right after its answer
    throw;
  }
}

CaptureFrameSource::~CaptureFrameSource() {
  // A failed wake-up leaves the thread to end with the process; it owns all it touches.
  if (!wake_->Set() || wake_->thread == std::this_thread::get_id()) {
    thread_.StopAndWait(std::chrono::seconds(0));
    return;
  }
  thread_.Join();
}

}  // namespace pelmorant
