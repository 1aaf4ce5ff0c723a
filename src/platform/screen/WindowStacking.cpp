#include "platform/screen/WindowStacking.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <deque>
#include <string_view>

#include "platform/core/PlatformError.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {

namespace {

// _NET_WM_DESKTOP of a window shown on every desktop.
constexpr std::uint32_t kStackingAllDesktops = 0xFFFFFFFF;
// Titles and class names are cut to this many bytes.
constexpr std::size_t kStackingTextCap = 256;
// How deep below a top-level window its client is looked for.
constexpr int kStackingClientDepth = 3;

std::string CutStackingText(std::optional<std::string> text) {
  if (!text) return {};
  if (text->size() > kStackingTextCap) text->resize(kStackingTextCap);
  return std::move(*text);
}

// The atom of `name`, made when the server has none yet: the reader keeps its atoms while
// windows that set them come and go.
xcb_atom_t StackingAtom(const XcbConnection& x, std::string_view name) {
  auto reply = TakeXcbReply(xcb_intern_atom_reply(
      x.Get(), xcb_intern_atom(x.Get(), 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  if (!reply) throw PlatformError("xcb_intern_atom", 0, std::string(name));
  return reply->atom;
}

}  // namespace

struct FollowedWindowReader::Atoms {
  explicit Atoms(const XcbConnection& x)
      : WmState(StackingAtom(x, "WM_STATE")),
        NetWmState(StackingAtom(x, "_NET_WM_STATE")),
        Hidden(StackingAtom(x, "_NET_WM_STATE_HIDDEN")),
        WmDesktop(StackingAtom(x, "_NET_WM_DESKTOP")),
        CurrentDesktop(StackingAtom(x, "_NET_CURRENT_DESKTOP")),
        NetWmName(StackingAtom(x, "_NET_WM_NAME")),
        WindowType(StackingAtom(x, "_NET_WM_WINDOW_TYPE")),
        Utility(StackingAtom(x, "_NET_WM_WINDOW_TYPE_UTILITY")),
        Pid(StackingAtom(x, "_NET_WM_PID")) {}

  xcb_atom_t WmState;
  xcb_atom_t NetWmState;
  xcb_atom_t Hidden;
  xcb_atom_t WmDesktop;
  xcb_atom_t CurrentDesktop;
  xcb_atom_t NetWmName;
  xcb_atom_t WindowType;
  xcb_atom_t Utility;
  xcb_atom_t Pid;
};

namespace {

// The parent and children of a window, or none when it is gone.
XcbReply<xcb_query_tree_reply_t> StackingTree(const XcbConnection& x, xcb_window_t window) {
  return TakeXcbReply(xcb_query_tree_reply(x.Get(), xcb_query_tree(x.Get(), window), nullptr));
}

// The child of the root that holds `window` (itself when it is one), or none when it is gone.
std::optional<xcb_window_t> TopLevelOf(const XcbConnection& x, xcb_window_t window) {
  while (true) {
    auto tree = StackingTree(x, window);
    if (!tree) return std::nullopt;
    if (tree->parent == x.Root() || tree->parent == XCB_NONE) return window;
    window = tree->parent;
  }
}

// The client window in a top-level one: the top-level itself or the first window below it that
// has WM_STATE; the top-level itself when none has (override-redirect windows).
xcb_window_t ClientOf(const XcbConnection& x, const FollowedWindowReader::Atoms& atoms, xcb_window_t topLevel) {
  std::deque<std::pair<xcb_window_t, int>> queue{{topLevel, 0}};
  while (!queue.empty()) {
    auto [window, depth] = queue.front();
    queue.pop_front();
    if (x.Cardinals(window, atoms.WmState)) return window;
    if (depth == kStackingClientDepth) continue;
    if (auto tree = StackingTree(x, window)) {
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) queue.emplace_back(children[i], depth + 1);
    }
  }
  return topLevel;
}

std::optional<ScreenArea> FrameOf(const XcbConnection& x, xcb_window_t topLevel) {
  auto geometry = TakeXcbReply(xcb_get_geometry_reply(x.Get(), xcb_get_geometry(x.Get(), topLevel), nullptr));
  if (!geometry) return std::nullopt;
  return ScreenArea{geometry->x, geometry->y, geometry->width, geometry->height};
}

bool Hides(const XcbConnection& x, const FollowedWindowReader::Atoms& atoms, xcb_window_t client) {
  return x.IsIconic(client) || x.ListHolds(client, atoms.NetWmState, atoms.Hidden);
}

// An empty input shape lets every click through to the windows below.
bool TakesNoInput(const XcbConnection& x, xcb_window_t topLevel) {
  auto rectangles = TakeXcbReply(xcb_shape_get_rectangles_reply(
      x.Get(), xcb_shape_get_rectangles(x.Get(), topLevel, XCB_SHAPE_SK_INPUT), nullptr));
  return rectangles && xcb_shape_get_rectangles_rectangles_length(rectangles.get()) == 0;
}

}  // namespace

FollowedWindowReader::FollowedWindowReader(std::uint64_t window, pid_t ownProcess)
    : x_(std::make_unique<XcbConnection>()),
      atoms_(std::make_unique<Atoms>(*x_)),
      window_(static_cast<std::uint32_t>(window)),
      ownProcess_(ownProcess) {
  hasShape_ = x_->Extension(&xcb_shape_id).has_value();
}

FollowedWindowReader::~FollowedWindowReader() = default;

FollowedWindowState FollowedWindowReader::Read() {
  const XcbConnection& x = *x_;
  FollowedWindowState state;
  const auto topLevel = TopLevelOf(x, window_);
  if (topLevel) state.Frame = FrameOf(x, *topLevel);
  if (state.Frame) {
    state.Minimised = x.IsMinimised(window_);
    if (!state.Minimised) {
      std::optional<std::uint32_t> currentDesktop;
      if (auto current = x.Cardinals(x.Root(), atoms_->CurrentDesktop); current && !current->empty()) {
        currentDesktop = current->front();
      }
      if (auto tree = StackingTree(x, x.Root())) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const xcb_window_t* end = children + xcb_query_tree_children_length(tree.get());
        const xcb_window_t* at = std::find(children, end, *topLevel);
        // The children run from the bottom of the stack to its top.
        std::size_t looked = 0;
        for (const xcb_window_t* above = at == end ? end : at + 1; above != end && looked < kMostWindowsAbove;
             ++above, ++looked) {
          auto attributes = TakeXcbReply(
              xcb_get_window_attributes_reply(x.Get(), xcb_get_window_attributes(x.Get(), *above), nullptr));
          if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
          const xcb_window_t client = ClientOf(x, *atoms_, *above);
          if (Hides(x, *atoms_, client)) continue;
          if (auto desktop = x.Cardinals(client, atoms_->WmDesktop); desktop && !desktop->empty() && currentDesktop &&
                                                                     desktop->front() != kStackingAllDesktops &&
                                                                     desktop->front() != *currentDesktop) {
            continue;
          }
          if (hasShape_ && TakesNoInput(x, *above)) continue;
          if (auto pid = x.Cardinals(client, atoms_->Pid); pid && !pid->empty() &&
                                                           pid->front() == static_cast<std::uint32_t>(ownProcess_) &&
                                                           x.ListHolds(client, atoms_->WindowType, atoms_->Utility)) {
            continue;
          }
          auto frame = FrameOf(x, *above);
          if (!frame) continue;
          auto title = x.Text(client, atoms_->NetWmName);
          if (!title) title = x.Text(client, XCB_ATOM_WM_NAME);
          // WM_CLASS holds the instance and then the class, each ended by a zero byte.
          std::string className;
          if (auto wmClass = x.Text(client, XCB_ATOM_WM_CLASS)) {
            const auto instanceEnd = wmClass->find('\0');
            if (instanceEnd != std::string::npos) {
              className = wmClass->substr(instanceEnd + 1);
              className = className.substr(0, className.find('\0'));
            }
          }
          state.Above.push_back({*frame, CutStackingText(std::move(title)), CutStackingText(std::move(className))});
        }
      }
    }
  }
  if (xcb_connection_has_error(x.Get()) != 0) {
    throw PlatformError("xcb_connection_has_error", xcb_connection_has_error(x.Get()));
  }
  return state;
}

}  // namespace pelmorant
