/*
 * Manages a group of windows over one X connection: it gives them a 32-bit visual, shows pictures
 * kept in memory shared with the server, and turns X events into handler calls. A picture is drawn
 * into the memory from Pixels, then sent by Present or PresentAreas through Put, and put again on
 * exposure. Run waits on the connection, the wake-up and the timer, Dispatch sorts the events, and
 * Guard stops a handler's exception from leaving the loop. Requests are buffered and carried out
 * in order, so a round trip also proves that the earlier ones are done.
 */
#include "platform/layered/XcbLayeredDisplay.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

// Leave events are wanted only for the grabs they can report; Dispatch ignores the other ones. Key
// events are absent because keys are taken from the catcher alone.
constexpr std::uint32_t kLayeredWindowEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                               XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_LEAVE_WINDOW |
                                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
// Button numbers of X11: left, right, and the wheel's two directions.
constexpr xcb_button_t kLayeredLeft = 1, kLayeredRight = 3, kLayeredWheelUp = 4, kLayeredWheelDown = 5;
constexpr std::int32_t kLayeredNotch = 120;

// Renames a connection failure to the step the caller chose, keeping its code and putting its text
// in the message.
std::unique_ptr<XcbConnection> Connect(const std::string& step) {
  try {
    return std::make_unique<XcbConnection>();
  } catch (const PlatformError& error) {
    throw PlatformError(step, error.Code(), error.what());
  }
}

xcb_atom_t InternAtom(xcb_connection_t* c, const std::string& name) {
  // The 0 asks the server to make the atom when it does not exist yet, so none comes back only
  // when the request itself failed. Each call is a round trip.
  auto reply = TakeXcbReply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Finds a visual with room for alpha: 32 bits deep and true colour. The result points into the
// connection's setup data and is valid only while the connection lives.
xcb_visualtype_t* ArgbVisual(const xcb_screen_t& screen) {
  for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0; xcb_depth_next(&depth)) {
    if (depth.data->depth != 32) continue;
    for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0; xcb_visualtype_next(&visual)) {
      if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return visual.data;
    }
  }
  return nullptr;
}

ScreenArea Intersection(const ScreenArea& a, const ScreenArea& b) {
  const std::int32_t left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
  const std::int32_t right = std::min(a.X + a.Width, b.X + b.Width), bottom = std::min(a.Y + a.Height, b.Y + b.Height);
  // Areas that only touch count as apart and give an empty area. {0, 0, 100, 100} and {80, 90, 50,
  // 50} give {80, 90, 20, 10}.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

LayeredPointer PointerOf(std::int16_t rootX, std::int16_t rootY, std::int16_t x, std::int16_t y, std::uint16_t state) {
  return {rootX,
          rootY,
          x,
          y,
          (state & XCB_MOD_MASK_CONTROL) != 0,
          (state & XCB_MOD_MASK_1) != 0,
          (state & XCB_MOD_MASK_SHIFT) != 0};
}

}  // namespace

XcbLayeredDisplay::XcbLayeredDisplay(const LayeredWindowOptions& options)
    : options_(options), x_(Connect(options.ConnectStep)), c_(x_->Get()) {
  try {
    visual_ = ArgbVisual(x_->Screen());
    if (visual_ == nullptr) throw PlatformError(options_.CreateStep, 0, "the display has no 32-bit visual");
    // A window whose visual differs from its parent's cannot inherit the parent's colormap, so the
    // 32-bit windows need this one.
    colormap_ = xcb_generate_id(c_);
    xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap_, x_->Root(), visual_->visual_id);
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timerFd_ < 0) PlatformError::ThrowLast("timerfd_create");
    // SHAPE and MIT-SHM are required, since input areas and pictures depend on them. RandR is
    // optional: without it Monitors falls back to the whole screen.
    if (!x_->Extension(&xcb_shape_id)) throw PlatformError(options_.CreateStep, 0, "the display has no SHAPE");
    if (!x_->Extension(&xcb_shm_id)) throw PlatformError(options_.CreateStep, 0, "the display has no MIT-SHM");
    if (const auto randr = x_->Extension(&xcb_randr_id)) {
      hasRandr_ = true;
      // The number of RandR's first event, handed out by the server at run time; Dispatch adds the
      // event offsets to it.
      randrEvent_ = *randr;
      xcb_randr_select_input(c_, x_->Root(),
                             XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                 XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    // The work area and Xft.dpi are root properties.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, x_->Root(), XCB_CW_EVENT_MASK, &rootEvents);
    workAreaAtom_ = InternAtom(c_, "_NET_WORKAREA");
    resourcesAtom_ = XCB_ATOM_RESOURCE_MANAGER;
    // The main window has to be the first entry, because surface numbers are indexes into windows_
    // and kMain is 0.
    windows_.push_back(MakeWindow(options_.Title, XCB_NONE));
    if (options_.Cursor) {
      const xcb_cursor_t cursor = ThemeCursor(*options_.Cursor);
      if (cursor != XCB_CURSOR_NONE) xcb_change_window_attributes(c_, windows_.front().Id, XCB_CW_CURSOR, &cursor);
    }
    gc_ = xcb_generate_id(c_);
    // A graphics context fits drawables of the depth it was made for. All windows from MakeWindow
    // are 32 bits deep, so this one serves them all.
    xcb_create_gc(c_, gc_, windows_.front().Id, 0, nullptr);
  } catch (...) {
    // A constructor that throws gets no destructor call, so what was made so far is released by
    // hand.
    Release();
    throw;
  }
}

XcbLayeredDisplay::~XcbLayeredDisplay() { Release(); }

// Serves the destructor and a constructor that stopped halfway, hence the tests for what exists.
// The round trip near the end both sends the buffered requests and waits until the server has
// carried them out.
void XcbLayeredDisplay::Release() {
  for (Window& window : windows_) Destroy(window);
  ReleaseInput();
  ReleaseScreen();
  if (gc_ != XCB_NONE) xcb_free_gc(c_, gc_);
  if (colormap_ != XCB_NONE) xcb_free_colormap(c_, colormap_);
  // The windows are gone from the screen when this returns.
  TakeXcbReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  if (timerFd_ >= 0) close(timerFd_);
  windows_.clear();
  gc_ = XCB_NONE;
  colormap_ = XCB_NONE;
  timerFd_ = -1;
}

XcbLayeredDisplay::Window XcbLayeredDisplay::MakeWindow(const std::string& title, xcb_window_t transientFor) {
  Window window;
  window.Id = xcb_generate_id(c_);
  // The values must stand in the order of their mask bits, not in the order of the flags in the
  // call. The border pixel is given although the border is 0 wide: the default border is copied
  // from the parent, which the server refuses when the depths differ.
  const std::uint32_t values[] = {0, 0, options_.OverrideRedirect ? 1u : 0u, kLayeredWindowEvents, colormap_};
  const auto made = xcb_create_window_checked(
      c_, 32, window.Id, x_->Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_->visual_id,
      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
      values);
  // The check waits for the server's answer, so a refused window fails right here with the
  // caller's step instead of turning up later as an error event.
  if (xcb_generic_error_t* error = xcb_request_check(c_, made)) {
    const int code = error->error_code;
    std::free(error);
    throw PlatformError(options_.CreateStep, code, "X error " + std::to_string(code));
  }
  // The properties are written while the window is still unmapped, since window managers read them
  // when it is mapped.
  SetText(window.Id, "WM_NAME", "STRING", title);
  SetText(window.Id, "_NET_WM_NAME", "UTF8_STRING", title);
  SetText(window.Id, "WM_CLASS", "STRING", ClassText());
  SetAtoms(window.Id, "_NET_WM_WINDOW_TYPE", "ATOM", {"_NET_WM_WINDOW_TYPE_UTILITY"});
  // A utility window of this process: what the shared-window follower never counts as covering.
  const auto process = static_cast<std::uint32_t>(getpid());
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window.Id, InternAtom(c_, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                      &process);
  SetAtoms(window.Id, "_NET_WM_STATE", "ATOM",
           {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
  // No decorations (the Motif hints' decorations field), and never focused (WM_HINTS input false).
  const std::uint32_t motif[] = {2, 0, 0, 0, 0};
  const xcb_atom_t motifAtom = InternAtom(c_, "_MOTIF_WM_HINTS");
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window.Id, motifAtom, motifAtom, 32, 5, motif);
  // The leading 1 marks the input field as given, and the 0 after it is that field's value; the
  // initializer leaves the other seven at 0.
  const std::uint32_t hints[9] = {1, 0};
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window.Id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  if (transientFor != XCB_NONE) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window.Id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &transientFor);
  }
  if (transientFor != XCB_NONE || options_.ClickThrough) {
    // A companion, and a click-through main window, never take the pointer.
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window.Id, 0, 0, 0,
                         nullptr);
  }
  return window;
}

void XcbLayeredDisplay::Destroy(Window& window) {
  FreePixels(window);
  if (window.Id != XCB_NONE) xcb_destroy_window(c_, window.Id);
  window = Window();
}

void XcbLayeredDisplay::SetText(xcb_window_t window, const std::string& property, const std::string& type,
                                const std::string& text) {
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, InternAtom(c_, property), InternAtom(c_, type), 8,
                      static_cast<std::uint32_t>(text.size()), text.data());
}

// With format 32 the length counts atoms. SetText uses format 8, where it counts bytes, without a
// terminating zero.
void XcbLayeredDisplay::SetAtoms(xcb_window_t window, const std::string& property, const std::string& type,
                                 const std::vector<std::string>& values) {
  std::vector<xcb_atom_t> atoms;
  for (const std::string& value : values) atoms.push_back(InternAtom(c_, value));
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, InternAtom(c_, property), InternAtom(c_, type), 32,
                      static_cast<std::uint32_t>(atoms.size()), atoms.data());
}

LayeredDisplay::Surface XcbLayeredDisplay::CreateCompanion(const std::string& title) {
  windows_.push_back(MakeWindow(title, windows_.front().Id));
  // The first companion is surface 1, the second 2. Entries are not removed before Release, so a
  // number keeps its meaning.
  return static_cast<Surface>(windows_.size() - 1);
}

// Reuses the shared memory while the size stays the same and replaces it otherwise, which makes
// spans from earlier calls invalid. The old memory goes before the new is made, so after an
// exception the surface has no picture, and Present does nothing until a later call succeeds.
std::span<std::uint8_t> XcbLayeredDisplay::Pixels(Surface surface, std::int32_t width, std::int32_t height) {
  Window& window = windows_.at(surface);
  if (window.Pixels == nullptr || width != window.ImageWidth || height != window.ImageHeight) {
    FreePixels(window);
    // The factors are widened before multiplying, so a large picture does not overflow 32 bits.
    // 200 x 100 pixels take 80,000 bytes.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) PlatformError::ThrowLast("shmget");
    void* memory = shmat(id, nullptr, 0);
    // shmat reports failure as -1, not null. The segment would outlive the process, so it is
    // removed before throwing.
    if (memory == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      PlatformError::ThrowLast("shmat");
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c_);
    // The checked attach waits until the server has answered, so the removal that follows cannot
    // come before the server's attach. The final 1 asks for read-only access, which is enough for
    // putting pictures.
    xcb_generic_error_t* error = xcb_request_check(c_, xcb_shm_attach_checked(c_, segment, id, 1));
    // Both sides hold the memory now (or the server never will): it goes once both let go.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
      const int code = error->error_code;
      std::free(error);
      shmdt(memory);
      throw PlatformError("Sharing a picture with the display", code, "X error " + std::to_string(code));
    }
    // New shared memory is zeroed: the picture starts transparent.
    window.Pixels = static_cast<std::uint8_t*>(memory);
    window.Bytes = bytes;
    window.Segment = segment;
    window.ImageWidth = width;
    window.ImageHeight = height;
  } else if (window.PutPending) {
    // The server may still be reading the last put: drawing waits until it has.
    TakeXcbReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  // The caller is about to draw, and by now no put is reading this memory: it is new, or the wait
  // above is over.
  window.PutPending = false;
  return {window.Pixels, window.Bytes};
}

// The size fields stay as they were; the null pointer alone makes Pixels allocate again. Puts
// already requested still work, because the server handles the detach after them and its own
// attachment keeps the memory until then.
void XcbLayeredDisplay::FreePixels(Window& window) {
  if (window.Pixels == nullptr) return;
  xcb_shm_detach(c_, window.Segment);
  shmdt(window.Pixels);
  window.Pixels = nullptr;
  window.Bytes = 0;
  window.Segment = 0;
  window.PutPending = false;
}

void XcbLayeredDisplay::Put(Window& window, const ScreenArea& area) {
  // Source and target position are the same, because picture and window share their coordinates;
  // the full image size tells the server how long a row is. The area must lie inside the picture:
  // Dispatch clips to it, while PresentAreas passes its areas on unchanged.
  xcb_shm_put_image(c_, window.Id, gc_, static_cast<std::uint16_t>(window.ImageWidth),
                    static_cast<std::uint16_t>(window.ImageHeight), static_cast<std::uint16_t>(area.X),
                    static_cast<std::uint16_t>(area.Y), static_cast<std::uint16_t>(area.Width),
                    static_cast<std::uint16_t>(area.Height), static_cast<std::int16_t>(area.X),
                    static_cast<std::int16_t>(area.Y), 32, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, window.Segment, 0);
  // No completion event is asked for, so this flag is the only record that the server may still
  // read the memory; Pixels turns it into a wait.
  window.PutPending = true;
}

void XcbLayeredDisplay::Present(Surface surface, std::int32_t x, std::int32_t y) {
  Window& window = windows_.at(surface);
  if (window.Pixels == nullptr) return;
  // Moves and resizes only on a change, so an animation in place sends nothing but pictures.
  // Configured covers the first call, when the stored place and size do not yet describe the
  // window, which was made 1 x 1.
  if (!window.Configured || x != window.X || y != window.Y || window.ImageWidth != window.Width ||
      window.ImageHeight != window.Height) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                    static_cast<std::uint32_t>(window.ImageWidth),
                                    static_cast<std::uint32_t>(window.ImageHeight)};
    xcb_configure_window(c_, window.Id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    window.X = x;
    window.Y = y;
    window.Width = window.ImageWidth;
    window.Height = window.ImageHeight;
    window.Configured = true;
  }
  // The resize is requested first, because a put is clipped to the size the window has when the
  // server handles it.
  Put(window, {0, 0, window.ImageWidth, window.ImageHeight});
  xcb_flush(c_);
}

// Fills shape_ with one rectangle, one pixel high, for each run of pixels whose alpha is higher
// than `above`. Alphas 0, 0, 200, 200, 0, 9 in row 5 give {2, 5, 2, 1} and {5, 5, 1, 1} for
// `above` 0, but only the first for 9. Going row by row and left to right yields the YX-banded
// order that the callers promise the server.
void XcbLayeredDisplay::AlphaRuns(std::uint8_t above, const ScreenArea& area) {
  const Window& window = windows_.front();
  shape_.clear();
  if (window.Pixels == nullptr) return;
  const std::uint8_t* pixels = window.Pixels;
  // Clipping to the picture keeps the reads inside the shared memory when the area reaches past an
  // edge.
  const std::int32_t left = std::max(area.X, 0), right = std::min(area.X + area.Width, window.ImageWidth);
  const std::int32_t top = std::max(area.Y, 0), bottom = std::min(area.Y + area.Height, window.ImageHeight);
  for (std::int32_t row = top; row < bottom; ++row) {
    const std::uint8_t* line = pixels + std::size_t(row) * window.ImageWidth * 4;
    std::int32_t column = left;
    while (column < right) {
      while (column < right && line[column * 4 + 3] <= above) ++column;
      const std::int32_t start = column;
      while (column < right && line[column * 4 + 3] > above) ++column;
      if (column > start) {
        shape_.push_back({static_cast<std::int16_t>(start), static_cast<std::int16_t>(row),
                          static_cast<std::uint16_t>(column - start), 1});
      }
    }
  }
}

void XcbLayeredDisplay::ShapeFromAlpha() {
  const Window& window = windows_.front();
  if (window.Pixels == nullptr) return;
  AlphaRuns(0, {0, 0, window.ImageWidth, window.ImageHeight});
  // A fully transparent picture gives a count of 0, which sets an empty input shape: the window
  // then takes no pointer at all.
  const auto count = static_cast<std::uint32_t>(shape_.size());
  xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_YX_BANDED, window.Id, 0, 0, count,
                       shape_.data());
  if (Composited()) {
    // Setting no mask removes the bounding shape. This matters when a compositor started after the
    // window had been cut to its outline.
    xcb_shape_mask(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window.Id, 0, 0, XCB_NONE);
  } else {
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window.Id, 0, 0,
                         count, shape_.data());
  }
}

// Changes only the bounding shape, what is visible; the input shape stays as it was.
void XcbLayeredDisplay::ShapeShownFromAlpha(std::uint8_t above, const ScreenArea& area) {
  const Window& window = windows_.front();
  if (window.Pixels == nullptr) return;
  if (Composited()) {
    xcb_shape_mask(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window.Id, 0, 0, XCB_NONE);
    return;
  }
  // When the area covers the whole picture the shape is replaced outright, which also drops runs
  // left over from an earlier picture of another size.
  const bool whole = area.X <= 0 && area.Y <= 0 && area.X + area.Width >= window.ImageWidth &&
                     area.Y + area.Height >= window.ImageHeight;
  AlphaRuns(above, area);
  const auto count = static_cast<std::uint32_t>(shape_.size());
  if (whole) {
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window.Id, 0, 0,
                         count, shape_.data());
    return;
  }
  // Only the area changed: its old runs go, its new ones join the rest.
  const xcb_rectangle_t cut{static_cast<std::int16_t>(area.X), static_cast<std::int16_t>(area.Y),
                            static_cast<std::uint16_t>(area.Width), static_cast<std::uint16_t>(area.Height)};
  xcb_shape_rectangles(c_, XCB_SHAPE_SO_SUBTRACT, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window.Id, 0, 0,
                       1, &cut);
  // Without runs the cut alone is right: the area is now hidden.
  if (count > 0) {
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window.Id, 0, 0,
                         count, shape_.data());
  }
}

void XcbLayeredDisplay::PresentAreas(std::span<const ScreenArea> areas) {
  Window& window = windows_.front();
  // Before the first Present the window does not have the picture's size yet, so there is nothing
  // to renew.
  if (window.Pixels == nullptr || !window.Configured) return;
  for (const ScreenArea& area : areas) Put(window, area);
  xcb_flush(c_);
}

bool XcbLayeredDisplay::Composited() {
  // Asked anew at each call because a compositor can come and go while the window is open. It
  // costs two round trips, and the name stands for screen 0.
  const xcb_atom_t manager = InternAtom(c_, "_NET_WM_CM_S0");
  auto owner = TakeXcbReply(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, manager), nullptr));
  return owner && owner->owner != XCB_NONE;
}

void XcbLayeredDisplay::Show(Surface surface) {
  Window& window = windows_.at(surface);
  // A window that is already shown is left alone, so a repeated Show does not raise it.
  if (window.Mapped) return;
  xcb_map_window(c_, window.Id);
  Raise(window.Id);
  window.Mapped = true;
  // Raising the main window has put it above the catcher, which has to be on top to get the
  // pointer.
  if (surface == kMain && catcherMapped_) Raise(catcher_);
  xcb_flush(c_);
}

void XcbLayeredDisplay::Raise(xcb_window_t window) {
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

void XcbLayeredDisplay::Hide(Surface surface) {
  Window& window = windows_.at(surface);
  if (!window.Mapped) return;
  xcb_unmap_window(c_, window.Id);
  window.Mapped = false;
  xcb_flush(c_);
}

std::vector<LayeredMonitor> XcbLayeredDisplay::Monitors() {
  std::vector<ScreenArea> areas;
  // A layout from the options wins over RandR. When neither yields an area, the whole X screen
  // counts as one monitor, so the result is never empty.
  if (options_.MonitorLayout) {
    areas = options_.MonitorLayout();
  } else if (hasRandr_) {
    auto reply = TakeXcbReply(xcb_randr_get_monitors_reply(c_, xcb_randr_get_monitors(c_, x_->Root(), 1), nullptr));
    if (reply) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
           xcb_randr_monitor_info_next(&it)) {
        const ScreenArea area{it.data->x, it.data->y, it.data->width, it.data->height};
        if (it.data->primary) {
          // Putting the primary monitor in front keeps the promised order whatever order RandR
          // lists them in.
          areas.insert(areas.begin(), area);
        } else {
          areas.push_back(area);
        }
      }
    }
  }
  if (areas.empty()) areas.push_back({0, 0, x_->Screen().width_in_pixels, x_->Screen().height_in_pixels});
  const double scale = Scale();
  std::vector<LayeredMonitor> monitors;
  // monitors.empty() is evaluated before the push, so exactly the first entry is marked primary,
  // even when RandR named none. They all get the same scale, because Xft.dpi is one value for the
  // whole desktop.
  for (const ScreenArea& area : areas) monitors.push_back({area, WorkAreaOf(area), scale, monitors.empty()});
  return monitors;
}

ScreenArea XcbLayeredDisplay::WorkAreaOf(const ScreenArea& monitor) {
  const auto workAreas = x_->Cardinals(x_->Root(), workAreaAtom_);
  if (!workAreas || workAreas->size() < 4) return monitor;
  const auto desktop = x_->Cardinals(x_->Root(), x_->Atom("_NET_CURRENT_DESKTOP"));
  std::size_t index = desktop && !desktop->empty() ? desktop->front() : 0;
  // The property holds four numbers for each desktop. With eight numbers, desktop 1 starts at
  // index 4; desktop 2 would need twelve, so the first desktop's area is used instead.
  if ((index + 1) * 4 > workAreas->size()) index = 0;
  const auto* w = workAreas->data() + index * 4;
  // The work area spans all monitors, so it is cut to this one: {0, 30, 3840, 1050} on a monitor
  // {1920, 0, 1920, 1080} leaves {1920, 30, 1920, 1050}. Where the two do not overlap the whole
  // monitor is returned.
  const ScreenArea within = Intersection(monitor, {static_cast<std::int32_t>(w[0]), static_cast<std::int32_t>(w[1]),
                                                    static_cast<std::int32_t>(w[2]), static_cast<std::int32_t>(w[3])});
  return within.Width > 0 ? within : monitor;
}

double XcbLayeredDisplay::Scale() {
  const auto resources = x_->Text(x_->Root(), resourcesAtom_);
  return resources ? ScaleFromResources(*resources) : 1.0;
}

LayeredPointer XcbLayeredDisplay::Pointer() {
  // The window coordinates are relative to the main window, like those of its events. A failed
  // query gives zeros and no modifiers.
  auto reply = TakeXcbReply(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, windows_.front().Id), nullptr));
  if (!reply) return {};
  return PointerOf(reply->root_x, reply->root_y, reply->win_x, reply->win_y, reply->mask);
}

void XcbLayeredDisplay::SetTimer(std::chrono::milliseconds period) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
  // The nanoseconds must stay below one second, so whole seconds are split off: 1500 ms becomes 1
  // s and 500,000,000 ns.
  const timespec every{static_cast<time_t>(seconds.count()),
                       static_cast<long>(std::chrono::nanoseconds(period - seconds).count())};
  // The same time serves as interval and first expiry, so the first tick comes one period from
  // now. Zero in both disarms the timer.
  const itimerspec timer{every, every};
  if (timerfd_settime(timerFd_, 0, &timer, nullptr) != 0) PlatformError::ThrowLast("timerfd_settime");
}

// Every handler call from the loop goes through here. The first exception stops the timer, sets
// closing_, which ends Run, and is reported through Failed. Later calls are skipped: when ButtonUp
// throws on a left release, the CaptureLost after it is not delivered.
template <typename Call>
void XcbLayeredDisplay::Guard(LayeredWindowHandler& handler, Call&& call) {
  if (failed_) return;
  try {
    call();
  } catch (...) {
    failed_ = true;
    StopTimer();
    closing_ = true;
    try {
      handler.Failed(std::current_exception());
    } catch (...) {
      // The window already closes; a failing report has nowhere else to go.
    }
  }
}

void XcbLayeredDisplay::Dispatch(LayeredWindowHandler& handler, xcb_generic_event_t* event) {
  // The top bit marks events another client sent with SendEvent; without it they are handled like
  // the server's own.
  const std::uint8_t type = event->response_type & 0x7F;
  switch (type) {
    case XCB_BUTTON_PRESS: {
      const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
      if (!IsOurs(press->event)) return;
      const LayeredPointer at = PointerOf(press->root_x, press->root_y, press->event_x, press->event_y, press->state);
      if (press->detail == kLayeredLeft) Guard(handler, [&] { handler.ButtonDown(LayeredButton::Left, at); });
      if (press->detail == kLayeredRight) Guard(handler, [&] { handler.ButtonDown(LayeredButton::Right, at); });
      // X reports a wheel notch as a press and release of button 4 or 5. The press alone counts,
      // and the release case ignores these buttons, so one notch is one call.
      if (press->detail == kLayeredWheelUp) Guard(handler, [&] { handler.Wheel(kLayeredNotch, at); });
      if (press->detail == kLayeredWheelDown) Guard(handler, [&] { handler.Wheel(-kLayeredNotch, at); });
      return;
    }
    case XCB_BUTTON_RELEASE: {
      const auto* release = reinterpret_cast<const xcb_button_release_event_t*>(event);
      if (!IsOurs(release->event)) return;
      const LayeredPointer at =
          PointerOf(release->root_x, release->root_y, release->event_x, release->event_y, release->state);
      if (release->detail == kLayeredLeft) {
        Guard(handler, [&] { handler.ButtonUp(LayeredButton::Left, at); });
        // Releasing the button ends its implicit grab.
        Guard(handler, [&] { handler.CaptureLost(); });
      }
      if (release->detail == kLayeredRight) Guard(handler, [&] { handler.ButtonUp(LayeredButton::Right, at); });
      return;
    }
    case XCB_MOTION_NOTIFY: {
      const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
      if (!IsOurs(motion->event)) return;
      const LayeredPointer at =
          PointerOf(motion->root_x, motion->root_y, motion->event_x, motion->event_y, motion->state);
      Guard(handler, [&] { handler.PointerMoved(at); });
      return;
    }
    case XCB_LEAVE_NOTIFY: {
      const auto* leave = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
      // Another client's grab took the pointer from the button's implicit grab.
      if (IsOurs(leave->event) && leave->mode == XCB_NOTIFY_MODE_GRAB) Guard(handler, [&] { handler.CaptureLost(); });
      return;
    }
    case XCB_KEY_PRESS: {
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
      if (key->event != catcher_) return;
      // Code 0 means that the key typed no character, and the handler is not called for it.
      if (const char32_t typed = Typed(key->detail, key->state); typed != 0)
        Guard(handler, [&] { handler.KeyTyped(typed); });
      return;
    }
    case XCB_FOCUS_OUT: {
      const auto* focus = reinterpret_cast<const xcb_focus_out_event_t*>(event);
      // Focus moved to another window (not a grab's passing loss, nor into our own children).
      if (focus->event == catcher_ && focus->mode != XCB_NOTIFY_MODE_GRAB && focus->mode != XCB_NOTIFY_MODE_UNGRAB &&
          focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
        Guard(handler, [&] { handler.FocusLost(); });
      return;
    }
    case XCB_EXPOSE: {
      // The server keeps nothing a window showed while unmapped: a picture put before the map
      // is put again where the window is exposed.
      const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
      for (Window& window : windows_) {
        if (window.Id != expose->window || window.Pixels == nullptr) continue;
        const ScreenArea area = Intersection({expose->x, expose->y, expose->width, expose->height},
                                             {0, 0, window.ImageWidth, window.ImageHeight});
        // The put is only queued here; Run flushes before it waits. The area is clipped because
        // the window may be larger than the picture.
        if (area.Width > 0 && area.Height > 0) Put(window, area);
      }
      return;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      // A changed work area or Xft.dpi arrives as a property change on the root window, and the
      // handler gets the same call as for a change of monitors.
      if (property->window == x_->Root() && (property->atom == workAreaAtom_ || property->atom == resourcesAtom_))
        Guard(handler, [&] { handler.DisplaysChanged(); });
      return;
    }
    default:
      // Raw key events are looked at first; only what TakeRawKey does not claim is compared with
      // RandR's numbers.
      if (TakeRawKey(*event)) return;
      // If RandR's events start at 89, these two are 89 and 90. One change of the monitors can
      // send several of them, so the handler may be called more than once for it.
      if (hasRandr_ && (type == randrEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEvent_ + XCB_RANDR_NOTIFY))
        Guard(handler, [&] { handler.DisplaysChanged(); });
      return;
  }
}

// Runs until the handler side sets closing_, another thread sets closeAsked, or the connection
// breaks, which throws. Each round empties the event queue, flushes, waits, then runs posted work
// and finally the timer.
void XcbLayeredDisplay::Run(LayeredWindowHandler& handler, int wakeFd, const std::atomic<bool>& closeAsked,
                            const std::function<void()>& posted) {
  pollfd fds[3] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wakeFd, POLLIN, 0}, {timerFd_, POLLIN, 0}};
  while (!closing_ && !closeAsked) {
    // The queue is emptied before each wait, because a round trip made by a handler may already
    // have read events off the socket. poll would not see those and could sleep while they lie
    // there.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      Dispatch(handler, event);
      std::free(event);
      if (closing_) return;
    }
    // What the handlers and the events asked of the server (a picture put again where a window
    // was exposed) goes out before the wait, which may last until the next event.
    xcb_flush(c_);
    // xcb_poll_for_event returns null both for an empty queue and for a broken connection. Without
    // this check a closed socket would stay readable and the loop would spin.
    if (const int error = xcb_connection_has_error(c_); error != 0)
      throw PlatformError("The connection to the display", error, "it closed");
    if (poll(fds, 3, -1) < 0) {
      // A signal interrupted the wait; the loop starts over, and the revents of this round are not
      // used.
      if (errno == EINTR) continue;
      PlatformError::ThrowLast("poll");
    }
    std::uint64_t count = 0;
    if ((fds[1].revents & POLLIN) != 0) {
      // The wake-up is drained before the posted work runs, so a Post made meanwhile sets it again
      // and is not lost. The loop ends when a read finds nothing, which needs a descriptor that
      // does not block.
      while (read(wakeFd, &count, sizeof count) > 0) {
      }
      // A requested close comes before posted work: what is still queued does not run, and the
      // thread's Ended then discards it.
      if (closeAsked) return;
      Guard(handler, posted);
    }
    // The posted work just run may have stopped or reset the timer after poll reported it. The
    // read then finds no expiry and returns at once, because the descriptor does not block, and no
    // stale tick is delivered. Several missed expiries come back as one count and give a single
    // Timer call.
    if ((fds[2].revents & POLLIN) != 0 && read(timerFd_, &count, sizeof count) > 0) {
      Guard(handler, [&] { handler.Timer(); });
    }
  }
}

}  // namespace pelmorant
