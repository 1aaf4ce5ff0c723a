// The Bubble on a private X server: its place, its picture read back from the server, the
// pointer through XTest, and its companions shown through a capture exclusion that accepts.
#include "engine/bubble/BubbleWindow.h"

#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/feed/OutputFeedSection.h"
#include "model/bubble/BubbleImage.h"
#include "model/feed/OutputFeedName.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/Nv12TextRenderer.h"
#include "support/PrivateXServer.h"
#include "support/StillWriter.h"
#include "support/WindowReports.h"
#include "support/X11Keys.h"

namespace pelmorant {
namespace {

using namespace std::chrono_literals;

// The expected places follow from this size. A 200-pixel Bubble snapped 24 pixels from the
// bottom-right edges stands at 1280 - 200 - 24 = 1056 and 720 - 200 - 24 = 496.
constexpr int kBubbleScreenWidth = 1280;
constexpr int kBubbleScreenHeight = 720;
constexpr xcb_keysym_t kBubbleControlKey = 0xffe3;

// A camera frame of one colour.
std::vector<std::uint8_t> BubbleCameraFrame(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  std::vector<std::uint8_t> frame(kNv12FrameBytes, y);
  // After the luma plane the chroma lies in U, V pairs, so the step is two bytes.
  for (std::size_t i = kNv12LumaBytes; i < kNv12FrameBytes; i += 2) frame[i] = u, frame[i + 1] = v;
  return frame;
}
// In video range these values come out as full red, which the tests look for as BGRA {0, 0, 255,
// 255}; the blue frame comes out as {255, 0, 0, 255}.
const std::vector<std::uint8_t> kRedFrame = BubbleCameraFrame(81, 90, 240);
const std::vector<std::uint8_t> kBlueFrame = BubbleCameraFrame(41, 240, 110);

// What the Bubble reports, as it reports it (on its thread), for the test to wait on.
struct BubbleReports : testing::WindowReports {
  // Goes up after each read that returns, whatever its status. Guarded by Mutex like the other
  // fields, since the Bubble's thread writes it.
  int Frames = 0;
  std::vector<BubbleMenuItem> Menu;
  // A frame source held up until released.
  bool Stalled = false;
  bool Released = false;
  bool BubbleSourceGone = false;

  // Compares only the start of each line, so a test can leave out a tail that varies, such as an
  // exception's text.
  bool Logged(const std::string& start) {
    std::lock_guard lock(Mutex);
    for (const std::string& line : Log)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }
};

// A desktop that can keep windows out of captures, and one that cannot (as X11).
class AcceptingBubbleExclusion final : public CaptureExclusion {
 public:
  bool Exclude(std::uintptr_t) override { return true; }
};
class RefusingBubbleExclusion final : public CaptureExclusion {
 public:
  bool Exclude(std::uintptr_t) override { return false; }
};

// Tells when the Bubble's frame source, kept by its thread, is gone.
struct BubbleSourceGone {
  explicit BubbleSourceGone(BubbleReports& reports) : Seen(reports) {}
  ~BubbleSourceGone() {
    // Notified under the lock: the test may end, and free `Seen`, as soon as it sees the flag.
    std::lock_guard lock(Seen.Mutex);
    Seen.BubbleSourceGone = true;
    Seen.Changed.notify_all();
  }
  BubbleReports& Seen;
};

// Each test has its own X server, a connection that acts as another program, an Output Feed it
// writes itself, and a Bubble that reads this feed on its own thread. Whatever the Bubble reports
// lands in reports_, where the test waits for it. The test steers the frame source through the
// atomic fields, because that source runs on the Bubble's thread.
class BubbleWindowTest : public ::testing::Test {
 protected:
  BubbleWindowTest() : section_(OutputFeedSection::Create(OutputFeedName::New(), [this] { return now_.load(); })) {
    // A null name means the display that DISPLAY names, so the server has to be running before
    // this line; server_ is the first member and is built before this body runs.
    connection_ = xcb_connect(nullptr, nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Another program's window under the whole screen, to see clicks that pass the Bubble.
    below_ = xcb_generate_id(connection_);
    // The values must stand in the order of their mask bits: background pixel, override-redirect,
    // event mask. Override-redirect keeps a window manager from placing the window elsewhere.
    const std::uint32_t values[] = {0x808080, 1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, below_, root_, 0, 0, kBubbleScreenWidth, kBubbleScreenHeight,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, below_);
    Sync();
  }
  ~BubbleWindowTest() override {
    // The Bubble goes first, while the connection, the feed and the reports that its thread uses
    // are all still there.
    bubble_.reset();
    xcb_disconnect(connection_);
  }

  // Makes a round trip. The server answers a connection's requests in order, so once this reply is
  // here all earlier requests have been carried out; the focus itself does not matter.
  void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  void SetRootProperty(const std::string& name, xcb_atom_t type, std::uint8_t format, std::uint32_t length,
                       const void* data) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    // The length counts items of `format` bits and not bytes: 4 for the work area's 32-bit
    // numbers, the text's size for the 8-bit string.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, reply->atom, type, format, length, data);
    std::free(reply);
    Sync();
  }
  void SetWorkArea(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t area[] = {x, y, width, height};
    SetRootProperty("_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, 4, area);
  }
  void SetDpi(int dpi) {
    // The desktop scale is this number over 96, so 144 gives 1.5. It has to be set before Open for
    // the first placing to use it.
    const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t" + std::to_string(dpi) + "\n";
    SetRootProperty("RESOURCE_MANAGER", XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(resources.size()),
                    resources.data());
  }

  // Writes a frame to the Output Feed, stamped now.
  void Show(const std::vector<std::uint8_t>& frame) { section_->Write(frame, now_.load()); }

  // Takes exclusion_ and monitors_ as they are now, so a test sets them first. A test that opens a
  // second Bubble resets the first one beforehand; otherwise the old one would stay on screen
  // until the assignment below.
  void Open(BubbleSettings settings = {}) {
    BubbleWindow::Services services;
    services.Log = [this](const std::string& line) { reports_.Add(&BubbleReports::Log, line); };
    services.Exclusion = exclusion_;
    services.Menu = [this](std::vector<BubbleMenuItem> items, std::int32_t, std::int32_t,
                           std::function<void(std::int32_t)> chosen) {
      {
        std::lock_guard lock(reports_.Mutex);
        reports_.Menu = std::move(items);
      }
      // Answers at once, as if the user had picked an entry. The lock is given up before this call
      // because the choice comes back as an event that is written to the same reports.
      chosen(menuAnswer_.load());
    };
    services.MonitorLayout = monitors_;
    // The frame source holds the lasting reference to `gone`, so the flag in its destructor is set
    // only when the Bubble's thread has let go of the source.
    bubble_ = BubbleWindow::Open(
        [this, gone = std::make_shared<BubbleSourceGone>(reports_)](std::span<std::uint8_t> buffer) {
          if (stall_) {
            std::unique_lock lock(reports_.Mutex);
            reports_.Stalled = true;
            reports_.Changed.notify_all();
            // The wait gives up the mutex while it sleeps, so the test can look at Stalled and
            // later set Released.
            reports_.Changed.wait(lock, [&] { return reports_.Released; });
          }
          // Throws before the frame is counted, so WaitFrames cannot be used while this is on.
          if (throwing_) throw std::runtime_error("the feed broke");
          const int forced = forced_.load();
          // A forced status skips the read, so the buffer is left as it was handed in.
          const FrameReadStatus status = forced >= 0 ? FrameReadStatus(forced) : section_->Read(buffer);
          {
            std::lock_guard lock(reports_.Mutex);
            ++reports_.Frames;
          }
          reports_.Changed.notify_all();
          return status;
        },
        [] { return std::nullopt; }, settings, services);
    // The handlers are added once Open has returned, so the first placing of the window is not
    // among the events a test waits for.
    bubble_->Moved().Subscribe([this](std::int32_t x, std::int32_t y) {
      reports_.Add(&BubbleReports::Events, "Moved " + std::to_string(x) + " " + std::to_string(y));
    });
    bubble_->Resized().Subscribe(
        [this](std::int32_t size) { reports_.Add(&BubbleReports::Events, "Resized " + std::to_string(size)); });
    bubble_->ViewChanged().Subscribe([this](double zoom, double panX, double panY) {
      char text[96];
      // Three decimals make the values comparable as text: 1095 / 1920 is written as 0.570.
      std::snprintf(text, sizeof text, "ViewChanged %.3f %.3f %.3f", zoom, panX, panY);
      reports_.Add(&BubbleReports::Events, text);
    });
    bubble_->MenuChosen().Subscribe(
        [this](std::int32_t id) { reports_.Add(&BubbleReports::Events, "MenuChosen " + std::to_string(id)); });
    bubble_->Failed().Subscribe([this](std::exception_ptr) { reports_.Add(&BubbleReports::Events, "Failed"); });
  }

  // Waits for `count` more frames read by the Bubble.
  void WaitFrames(int count) {
    // A frame counts as soon as it is read, which is before it can be drawn. That is why the tests
    // mostly wait for 3: the first read may have begun before the test's change, the second sees
    // the change, and the third shows that the second has been dealt with.
    int start;
    {
      std::lock_guard lock(reports_.Mutex);
      start = reports_.Frames;
    }
    // A failed ASSERT leaves only this method, so the test itself goes on after a timeout.
    ASSERT_TRUE(reports_.WaitUntil([&] { return reports_.Frames >= start + count; }));
  }
  // Waits until `count` events were reported, and takes them.
  std::vector<std::string> WaitEvents(std::size_t count) {
    // Only expected, not asserted, so that after a timeout the caller's comparison still shows
    // which events did come. Events beyond `count` are handed back too and make that comparison
    // fail.
    EXPECT_TRUE(reports_.WaitUntil([&] { return reports_.Events.size() >= count; })) << count;
    return reports_.TakeEvents();
  }

  // The top-level window of that title, when mapped.
  std::optional<xcb_window_t> Find(const std::string& title) {
    std::optional<xcb_window_t> found;
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      // The length is in units of 32 bits, so 64 allows 256 bytes of title.
      auto* name = xcb_get_property_reply(
          connection_, xcb_get_property(connection_, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64), nullptr);
      auto* attributes =
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                             xcb_get_property_value_length(name));
      // A window that exists but is not mapped counts as absent, which is how the tests see that a
      // companion is hidden. Children come from bottom to top, so of several matches the topmost
      // is kept.
      if (text == title && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) found = children[i];
      std::free(name);
      std::free(attributes);
    }
    std::free(tree);
    return found;
  }
  struct Geometry {
    int X, Y, Width, Height;
    friend bool operator==(const Geometry&, const Geometry&) = default;
  };
  // The place is relative to the parent. The windows asked about are children of the root, so it
  // is also the place on the screen.
  Geometry GeometryOf(xcb_window_t window) {
    auto* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    const Geometry geometry{reply->x, reply->y, reply->width, reply->height};
    std::free(reply);
    return geometry;
  }
  // value() throws when the Bubble is not on the screen, which fails the test at once.
  Geometry BubbleGeometry() { return GeometryOf(Find(BubbleWindow::kTitle).value()); }

  // The window's own pixels, premultiplied BGRA.
  std::vector<std::uint8_t> PixelsOf(xcb_window_t window) {
    const Geometry g = GeometryOf(window);
    // Asks for all planes of the whole window. Pixel() relies on rows of four-byte pixels with
    // nothing between them.
    auto* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(g.Width),
                      std::uint16_t(g.Height), ~0u),
        nullptr);
    const std::uint8_t* data = xcb_get_image_data(image);
    std::vector<std::uint8_t> pixels(data, data + xcb_get_image_data_length(image));
    std::free(image);
    return pixels;
  }
  std::vector<std::uint8_t> BubblePixels() { return PixelsOf(Find(BubbleWindow::kTitle).value()); }
  static std::vector<int> Pixel(const std::vector<std::uint8_t>& pixels, int size, int x, int y) {
    // Row times width plus column, four bytes a pixel: (100, 100) in a 200-pixel picture starts at
    // byte (100 x 200 + 100) x 4 = 80400.
    const std::uint8_t* p = &pixels[(std::size_t(y) * size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Waits, frame by frame, until the Bubble's centre shows this BGRA colour.
  bool WaitForCentre(std::vector<int> colour) {
    // Looks again after each new frame instead of sleeping, and gives up after 300. The size is
    // read anew each time because the window can change meanwhile.
    for (int frame = 0; frame < 300; ++frame) {
      const Geometry g = BubbleGeometry();
      if (Pixel(BubblePixels(), g.Width, g.Width / 2, g.Height / 2) == colour) return true;
      WaitFrames(1);
    }
    return false;
  }

  // The pointer, through XTest as the user's mouse.
  void MoveTo(int x, int y) {
    // The 0 after the event type makes the motion absolute, so x and y are places on the root
    // window.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, std::int16_t(x), std::int16_t(y), 0);
    Sync();
  }
  void Button(std::uint8_t button, bool press) {
    // A button acts where the pointer already is; the zeros are not a place. MoveTo has to come
    // first.
    xcb_test_fake_input(connection_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root_, 0,
                        0, 0);
    Sync();
  }
  void Click(int x, int y, std::uint8_t button = 1) {
    MoveTo(x, y);
    Button(button, true);
    Button(button, false);
  }
  void Drag(int fromX, int fromY, int toX, int toY) {
    MoveTo(fromX, fromY);
    Button(1, true);
    // Stops halfway with the button held, so the Bubble gets more than one motion and must still
    // report a single Moved.
    MoveTo((fromX + toX) / 2, (fromY + toY) / 2);
    MoveTo(toX, toY);
    Button(1, false);
  }
  // True when the window below got a button press since the last call.
  bool BelowWasClicked() {
    bool clicked = false;
    // Once the round trip is done, the presses that the server sent earlier are in the queue and
    // the poll below cannot miss them.
    Sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      // The top bit only marks events sent by another client, so it is masked off before the
      // comparison.
      if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS) clicked = true;
      std::free(event);
    }
    return clicked;
  }

  // Saves a picture for a person to look at, and only when the environment names a folder. It
  // checks nothing, so tests pass the same without it.
  void SavePicture(const std::string& name, const std::vector<std::uint8_t>& premultiplied, int width, int height) {
    const char* folder = std::getenv("PELMORANT_TEST_PICTURES");
    if (folder == nullptr) return;
    // Over a mid-grey desktop, as a compositor shows it.
    std::vector<std::uint8_t> over(premultiplied.size());
    for (std::size_t i = 0; i < over.size(); i += 4) {
      // The colour is already multiplied by its alpha, so it is added as it is and only the grey
      // is weighted: alpha 0 gives 128, alpha 255 gives the colour unchanged.
      for (int c = 0; c < 3; ++c) over[i + c] = std::uint8_t(premultiplied[i + c] + 128 * (255 - premultiplied[i + 3]) / 255);
      over[i + 3] = 255;
    }
    testing::WritePng(std::filesystem::path(folder) / (name + ".png"), width, height, over);
  }

  // First of the members, so it is up before the others are built and ends after them.
  testing::PrivateXServer server_{kBubbleScreenWidth, kBubbleScreenHeight};
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t below_ = 0;
  // Stands still unless a test moves it, so a written frame stays fresh however slowly the test
  // runs.
  std::atomic<std::int64_t> now_{638'000'000'000'000'000};
  std::unique_ptr<OutputFeedSection> section_;
  BubbleReports reports_;
  std::shared_ptr<CaptureExclusion> exclusion_ = std::make_shared<RefusingBubbleExclusion>();
  std::function<std::vector<ScreenArea>()> monitors_;
  std::atomic<bool> throwing_{false};
  // A read status the feed gives instead of its own (-1: none).
  std::atomic<int> forced_{-1};
  std::atomic<bool> stall_{false};
  std::atomic<std::int32_t> menuAnswer_{0};
  std::unique_ptr<BubbleWindow> bubble_;
};

TEST_F(BubbleWindowTest, FirstPlacedInTheBottomRightOfTheWorkAreaByTheDesktopScale) {
  // The area ends at 1100 across and 650 down. Snapped, the window starts at 1100 - 300 - 36 = 764
  // and 650 - 300 - 36 = 314; flush, at 800 and 350.
  SetWorkArea(100, 50, 1000, 600);
  SetDpi(144);
  struct Case {
    bool Snap;
    Geometry Expected;
  };
  // 200 x 1.5 = 300 pixels; snapped 24 x 1.5 = 36 pixels from the edges, else flush.
  for (const Case& c : {Case{true, {764, 314, 300, 300}}, Case{false, {800, 350, 300, 300}}}) {
    Open(BubbleSettings{.SnapToCorner = c.Snap});
    EXPECT_EQ(BubbleGeometry(), c.Expected) << c.Snap;
    bubble_.reset();
  }
}

TEST_F(BubbleWindowTest, ShowsTheCameraAndThePlaceholderUnmirroredWithoutAFreshFrame) {
  Show(kRedFrame);
  Open(BubbleSettings{.Mirror = true});
  EXPECT_TRUE(WaitForCentre({0, 0, 255, 255}));
  const std::vector<std::uint8_t> camera = BubblePixels();
  EXPECT_EQ(Pixel(camera, 200, 1, 1), (std::vector<int>{0, 0, 0, 0})) << "the corners are transparent";
  SavePicture("bubble-circle", camera, 200, 200);

  // The placeholder's middle square, never mirrored.
  std::vector<std::uint8_t> placeholder(kNv12FrameBytes);
  Nv12TextRenderer(160).Render("Pelmorant", {0.07f, 0.07f, 0.09f, 1}, placeholder);
  std::vector<std::uint8_t> expected(200 * 200 * 4);
  // The middle square starts at (1920 - 1080) / 2 = 420. Mirroring is false here although the
  // Bubble was opened with it on, so a mirrored placeholder would not match.
  BubbleImage().Render(placeholder, {420, 0, 1080, 1080}, 200, false, BubbleShape::Circle, expected);
  struct Case {
    const char* What;
    std::function<void()> Lose;
  };
  for (const Case& c : {Case{"no feed", [this] { forced_ = int(FrameReadStatus::NoBuffer); }},
                        Case{"a stale feed", [this] { now_ += 10'000'000; }}}) {
    // The first case takes the feed's buffer away; the second only moves the clock, so that the
    // last frame written becomes too old.
    c.Lose();
    WaitFrames(3);
    EXPECT_EQ(BubblePixels(), expected) << c.What;
    forced_ = -1;
    // Stamped with the clock as it now stands, so it is fresh again even after the jump. It is
    // blue so that the old red frame cannot pass for it.
    Show(kBlueFrame);
    EXPECT_TRUE(WaitForCentre({255, 0, 0, 255})) << "back to the camera after " << c.What;
  }
  SavePicture("bubble-placeholder", expected, 200, 200);
}

// The number of rectangles of a window's shape of that kind.
int ShapeRectangles(xcb_connection_t* c, xcb_window_t window, xcb_shape_kind_t kind) {
  auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, kind), nullptr);
  // A failed request gives -1, which cannot be taken for a shape without rectangles.
  const int count = reply ? xcb_shape_get_rectangles_rectangles_length(reply) : -1;
  std::free(reply);
  return count;
}

TEST_F(BubbleWindowTest, WithoutACompositorTheShapeAlsoCutsWhatShowsWithOneItBlendsTheEdge) {
  // Nothing on the private server owns the compositor's selection yet, so this first Bubble opens
  // without one.
  Open();
  const xcb_window_t window = Find(BubbleWindow::kTitle).value();
  // One run of covered pixels a row of the 200-pixel circle, for the pointer and for the picture.
  EXPECT_EQ(ShapeRectangles(connection_, window, XCB_SHAPE_SK_INPUT), 200);
  EXPECT_EQ(ShapeRectangles(connection_, window, XCB_SHAPE_SK_BOUNDING), 200);
  bubble_.reset();

  // A compositor owns the manager selection: the whole square shows, blended by its alpha.
  auto* atom = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 13, "_NET_WM_CM_S0"), nullptr);
  // Owning the selection is all that announces a compositor; none really runs, and below_ is used
  // because it is a window the test already has.
  xcb_set_selection_owner(connection_, below_, atom->atom, XCB_CURRENT_TIME);
  std::free(atom);
  // The Bubble has a connection of its own, so the server must have handled the new owner before
  // the Bubble opens.
  Sync();
  Open();
  const xcb_window_t composited = Find(BubbleWindow::kTitle).value();
  EXPECT_EQ(ShapeRectangles(connection_, composited, XCB_SHAPE_SK_INPUT), 200);
  EXPECT_EQ(ShapeRectangles(connection_, composited, XCB_SHAPE_SK_BOUNDING), 1);
}

TEST_F(BubbleWindowTest, KeepsTheLastFrameWhenTheFeedIsInvalid) {
  Show(kRedFrame);
  Open();
  ASSERT_TRUE(WaitForCentre({0, 0, 255, 255}));
  // Unlike a feed without a buffer, an invalid read must not bring up the placeholder: the centre
  // stays red.
  forced_ = int(FrameReadStatus::Invalid);
  WaitFrames(3);
  EXPECT_EQ(Pixel(BubblePixels(), 200, 100, 100), (std::vector<int>{0, 0, 255, 255}));
}

TEST_F(BubbleWindowTest, AClickOnATransparentCornerReachesTheWindowBelow) {
  Show(kRedFrame);
  Open(BubbleSettings{.Shape = BubbleShape::RoundedSquare});
  const Geometry g = BubbleGeometry();
  // Empties the queue, so that the next answer speaks only of the click that follows.
  BelowWasClicked();
  Click(g.X + 2, g.Y + 2);
  EXPECT_TRUE(BelowWasClicked());
  Click(g.X + g.Width / 2, g.Y + g.Height / 2);
  // A press and release without motion still settles as a move to the same place. Waiting for it
  // also makes sure the click was handled before the window below is asked.
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"Moved " + std::to_string(g.X) + " " + std::to_string(g.Y)});
  EXPECT_FALSE(BelowWasClicked());
  SavePicture("bubble-rounded-square", BubblePixels(), g.Width, g.Height);
}

TEST_F(BubbleWindowTest, ADragMovesTheWindowAndSettlesOnceSnappedToTheNearestCorner) {
  monitors_ = [] { return std::vector<ScreenArea>{{0, 0, 640, 720}, {640, 0, 640, 720}}; };
  Open();
  // On the primary (left) monitor's bottom-right corner.
  EXPECT_EQ(BubbleGeometry(), (Geometry{416, 496, 200, 200}));
  // The pointer travels 584 right and 446 up, which takes the window to (1000, 50) before it
  // snaps. The corner there is 1280 - 200 - 24 = 1056 across and 24 down.
  Drag(516, 596, 1100, 150);
  // Dropped on the right monitor's upper half: its top-right corner.
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"Moved 1056 24"});
  EXPECT_EQ(BubbleGeometry(), (Geometry{1056, 24, 200, 200}));
}

TEST_F(BubbleWindowTest, CtrlDragPansOnlyTheManualCrop) {
  testing::X11Client keys;
  Open(BubbleSettings{.SnapToCorner = false});
  Geometry g = BubbleGeometry();
  keys.Press(kBubbleControlKey);
  // The key comes from another connection than the pointer, so it has to be down on the server
  // before the drag begins.
  keys.Sync();
  // The crop is not the manual one here, so the drag moves the window 200 pixels left even with
  // Ctrl held.
  Drag(g.X + 100, g.Y + 100, g.X - 100, g.Y + 100);
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"Moved " + std::to_string(g.X - 200) + " " + std::to_string(g.Y)});
  bubble_.reset();

  Open(BubbleSettings{.Crop = BubbleCrop::Manual, .Zoom = 2, .SnapToCorner = false});
  g = BubbleGeometry();
  Drag(g.X + 100, g.Y + 100, g.X + 50, g.Y + 100);
  // 50 window pixels are 50 x 540 / 200 = 135 frame pixels: the centre moves right to 1095.
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"ViewChanged 2.000 0.570 0.500"});
  EXPECT_EQ(BubbleGeometry(), g) << "the window stays";
  keys.Release(kBubbleControlKey);
  keys.Sync();
}

TEST_F(BubbleWindowTest, TheWheelResizesAndCtrlWheelZoomsWithNothingAtTheLimits) {
  testing::X11Client keys;
  Open(BubbleSettings{.Size = 460, .Crop = BubbleCrop::Manual, .Zoom = 3.9});
  Geometry g = BubbleGeometry();
  // Buttons 4 and 5 are the wheel up and down. One step adds 20 pixels, and the snapped corner
  // follows: 1280 - 480 - 24 = 776 and 720 - 480 - 24 = 216.
  Click(g.X + 230, g.Y + 230, 4);
  EXPECT_EQ(WaitEvents(2), (std::vector<std::string>{"Resized 480", "Moved 776 216"}));
  // Nothing is waited for here. An event raised by mistake would turn up in the next WaitEvents
  // and fail its comparison.
  Click(g.X + 230, g.Y + 230, 4);  // at 480: nothing
  keys.Press(kBubbleControlKey);
  keys.Sync();
  // A step multiplies the zoom by 1.1, and 3.9 x 1.1 = 4.29 is held at 4. The step back gives 4 /
  // 1.1 = 3.636.
  Click(g.X + 230, g.Y + 230, 4);
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"ViewChanged 4.000 0.500 0.500"});
  Click(g.X + 230, g.Y + 230, 4);  // at 4: nothing
  Click(g.X + 230, g.Y + 230, 5);
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"ViewChanged 3.636 0.500 0.500"});
  keys.Release(kBubbleControlKey);
  keys.Sync();
  Click(g.X + 230, g.Y + 230, 5);
  EXPECT_EQ(WaitEvents(2), (std::vector<std::string>{"Resized 460", "Moved 796 236"}));
}

TEST_F(BubbleWindowTest, TheMenuGoesToThePresenterAndItsChoiceIsRaised) {
  Open();
  bubble_->SetRecording(true);
  bubble_->SetBadge("Sharing \u00b7 2 guests");
  menuAnswer_ = 3;
  const Geometry g = BubbleGeometry();
  Click(g.X + 100, g.Y + 100, 3);
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"MenuChosen 3"});
  std::lock_guard lock(reports_.Mutex);
  // Both flags are true because recording was switched on and a badge was set before the click.
  EXPECT_EQ(reports_.Menu, BubbleMenu::Items(BubbleSettings(), true, true));
}

TEST_F(BubbleWindowTest, TurningSnappingOnJumpsToTheNearestCorner) {
  Open(BubbleSettings{.X = 300, .Y = 100, .SnapToCorner = false});
  EXPECT_EQ(BubbleGeometry(), (Geometry{300, 100, 200, 200}));
  BubbleSettings snapping{.X = 300, .Y = 100, .SnapToCorner = true};
  // The window's centre is at (400, 200), in the upper left quarter of the screen, so the nearest
  // corner puts it at (24, 24).
  bubble_->Apply(snapping);
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"Moved 24 24"});
  EXPECT_EQ(BubbleGeometry(), (Geometry{24, 24, 200, 200}));
}

TEST_F(BubbleWindowTest, AThrowingFrameSourceClosesTheBubbleWithOneFailure) {
  Open();
  throwing_ = true;
  EXPECT_EQ(WaitEvents(1), std::vector<std::string>{"Failed"});
  // The line is waited for on its own, so the test does not depend on whether the event or the
  // line comes first.
  EXPECT_TRUE(reports_.WaitUntil([&] { return !reports_.Log.empty(); }));
  EXPECT_TRUE(reports_.Logged("The Bubble failed and was closed: "));
  // Disposing of a Bubble that has already closed itself must be harmless and raise no second
  // event.
  bubble_->Dispose();
  EXPECT_EQ(Find(BubbleWindow::kTitle), std::nullopt);
  EXPECT_EQ(reports_.TakeEvents(), std::vector<std::string>());
}

TEST_F(BubbleWindowTest, DisposeLeavesAStalledThreadAfterTwoSecondsAndItEndsCleanly) {
  Open();
  stall_ = true;
  ASSERT_TRUE(reports_.WaitUntil([&] { return reports_.Stalled; }));
  // Returns although the thread is still held up in the frame source, and leaves that thread to
  // end by itself.
  bubble_->Dispose();
  EXPECT_TRUE(reports_.Logged("The Bubble's thread did not stop within 2 s of closing it."));
  bubble_.reset();
  // Its late return finds everything it uses still there, and the thread then ends.
  {
    std::lock_guard lock(reports_.Mutex);
    reports_.Released = true;
  }
  reports_.Changed.notify_all();
  // The source disappears only when the late thread lets go of it. Waiting for that also keeps the
  // fixture alive for as long as the source uses its members.
  EXPECT_TRUE(reports_.WaitUntil([&] { return reports_.BubbleSourceGone; }));
}

TEST_F(BubbleWindowTest, CompanionsShowTheWaveAndTheBadgeOnOppositeEdges) {
  // Has to be replaced before Open, which hands it to the Bubble; with the default one neither
  // companion would show.
  exclusion_ = std::make_shared<AcceptingBubbleExclusion>();
  Open();
  const Geometry g = BubbleGeometry();  // bottom-right: {1056, 496, 200, 200}
  bubble_->SetAudioLevel(-1);
  bubble_->SetBadge("Sharing \u00b7 1 guest");
  // Gives the Bubble time to show the wave by mistake, so its absence below means something.
  WaitFrames(3);
  EXPECT_EQ(Find("Pelmorant sound wave"), std::nullopt) << "hidden at -1";
  const std::optional<xcb_window_t> badge = Find("Pelmorant sharing badge");
  ASSERT_TRUE(badge);
  bubble_->SetAudioLevel(0.5f);
  WaitFrames(3);
  const std::optional<xcb_window_t> wave = Find("Pelmorant sound wave");
  ASSERT_TRUE(wave);
  // Near the bottom the wave goes above the Bubble and the badge onto its bottom edge.
  const Geometry waveAt = GeometryOf(*wave), badgeAt = GeometryOf(*badge);
  // The wave is as wide as the Bubble and 40 high, so it starts at 496 - 40 = 456 and ends where
  // the Bubble begins.
  EXPECT_EQ(waveAt, (Geometry{g.X, g.Y - 40, 200, 40}));
  // The badge is centred on the Bubble's bottom edge at 696. Only 24 pixels are left below that,
  // so a badge higher than 48 is pushed up to end at the screen's edge.
  EXPECT_EQ(badgeAt.Y, std::min(g.Y + g.Height - badgeAt.Height / 2, 720 - badgeAt.Height));
  EXPECT_EQ(badgeAt.X, g.X + (200 - badgeAt.Width) / 2);
  SavePicture("bubble-wave", PixelsOf(*wave), waveAt.Width, waveAt.Height);
  SavePicture("bubble-badge", PixelsOf(*badge), badgeAt.Width, badgeAt.Height);

  // At the top the wave hangs below and the badge straddles the top edge.
  bubble_.reset();
  Open(BubbleSettings{.X = 0, .Y = 0});
  bubble_->SetAudioLevel(0.5f);
  bubble_->SetBadge("Sharing \u00b7 1 guest");
  WaitFrames(3);
  // The place is read back and not taken as (0, 0), since snapping is on by default and can move
  // the window.
  const Geometry top = BubbleGeometry();
  EXPECT_EQ(GeometryOf(Find("Pelmorant sound wave").value()), (Geometry{top.X, top.Y + 200, 200, 40}));
  const Geometry badgeTop = GeometryOf(Find("Pelmorant sharing badge").value());
  // Half of the badge would stand above the Bubble's top edge; 0 keeps it from leaving the screen.
  EXPECT_EQ(badgeTop.Y, std::max(top.Y - badgeTop.Height / 2, 0));
}

TEST_F(BubbleWindowTest, CompanionsThatCannotBeKeptOutOfCapturesAreNotShown) {
  Open();
  bubble_->SetAudioLevel(0.5f);
  bubble_->SetBadge("Sharing \u00b7 1 guest");
  // Lets the Bubble try to show both companions first, so that finding neither is not merely a
  // matter of being too early.
  WaitFrames(3);
  EXPECT_EQ(Find("Pelmorant sound wave"), std::nullopt);
  EXPECT_EQ(Find("Pelmorant sharing badge"), std::nullopt);
  EXPECT_TRUE(reports_.Logged(
      "The Bubble's sound wave could not be kept out of recordings (error 95), so it is not shown."));
  EXPECT_TRUE(reports_.Logged(
      "The Bubble's sharing badge could not be kept out of captures (error 95), so it is not shown."));
}

}  // namespace
}  // namespace pelmorant
