/*
 * Lists what can be recorded on an X11 desktop, asking the server afresh on each call. A window
 * listing interns its atoms, reads the current desktop, walks the stack from the top and puts each
 * window through one chain of filters; survivors then get their program looked up and are appended
 * in that order. Displays come straight from the shared display listing. No state is kept between
 * calls, so a handle may have gone stale by the time a caller uses it.
 */
#include "platform/screen/CaptureCandidates.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/screen/DisplayList.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {

namespace {

// _NET_WM_DESKTOP of a window shown on every desktop.
constexpr std::uint32_t kCandidatesAllDesktops = 0xFFFFFFFF;

// The atoms the window filters read, interned once per listing.
struct CandidateAtoms {
  // The server hands out these atom numbers at run time, so they must be asked for; WM_NAME and
  // WM_TRANSIENT_FOR have numbers fixed by the protocol and need no entry.
  explicit CandidateAtoms(const XcbConnection& x)
      : ClientListStacking(x.Atom("_NET_CLIENT_LIST_STACKING")),
        CurrentDesktop(x.Atom("_NET_CURRENT_DESKTOP")),
        WmDesktop(x.Atom("_NET_WM_DESKTOP")),
        NetWmState(x.Atom("_NET_WM_STATE")),
        SkipTaskbar(x.Atom("_NET_WM_STATE_SKIP_TASKBAR")),
        WindowType(x.Atom("_NET_WM_WINDOW_TYPE")),
        TypeNormal(x.Atom("_NET_WM_WINDOW_TYPE_NORMAL")),
        TypeDialog(x.Atom("_NET_WM_WINDOW_TYPE_DIALOG")),
        NetWmName(x.Atom("_NET_WM_NAME")) {}

  xcb_atom_t ClientListStacking;
  xcb_atom_t CurrentDesktop;
  xcb_atom_t WmDesktop;
  xcb_atom_t NetWmState;
  xcb_atom_t SkipTaskbar;
  xcb_atom_t WindowType;
  xcb_atom_t TypeNormal;
  xcb_atom_t TypeDialog;
  xcb_atom_t NetWmName;
};

// The top-level windows, top of the stacking order first.
std::vector<xcb_window_t> CandidateStackTopFirst(const XcbConnection& x, const CandidateAtoms& atoms) {
  std::vector<xcb_window_t> windows;
  // The window manager's list is preferred because it names client windows; the root's children
  // serve only when that property yields nothing.
  if (auto stacking = x.Cardinals(x.Root(), atoms.ClientListStacking)) {
    windows.assign(stacking->begin(), stacking->end());
  } else if (auto tree = TakeXcbReply(xcb_query_tree_reply(x.Get(), xcb_query_tree(x.Get(), x.Root()), nullptr))) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }
  // Both lists run from the bottom of the stack to its top.
  std::reverse(windows.begin(), windows.end());
  return windows;
}

// The window as a candidate (without its program), or none when it fails a filter.
std::optional<CaptureCandidates::Window> CandidateWindow(const XcbConnection& x, const CandidateAtoms& atoms,
                                                         std::optional<std::uint32_t> currentDesktop,
                                                         xcb_window_t window) {
  auto attributes = TakeXcbReply(
      xcb_get_window_attributes_reply(x.Get(), xcb_get_window_attributes(x.Get(), window), nullptr));
  if (!attributes) return std::nullopt;  // gone since the listing
  // An unmapped window stays only when it is iconic, so minimised windows are listed and withdrawn
  // ones are not.
  if (attributes->map_state != XCB_MAP_STATE_VIEWABLE && !x.IsIconic(window)) return std::nullopt;
  // Another desktop stands for the cloaked windows.
  if (auto desktop = x.Cardinals(window, atoms.WmDesktop); desktop && !desktop->empty() && currentDesktop &&
                                                            desktop->front() != kCandidatesAllDesktops &&
                                                            desktop->front() != *currentDesktop) {
    // Reached only when both desktop numbers are known: with desktop 1 current, a window on 2 is
    // dropped, while one on 0xFFFFFFFF or without the property passes.
    return std::nullopt;
  }
  // Owned windows.
  if (auto owner = x.Cardinals(window, XCB_ATOM_WM_TRANSIENT_FOR); owner && !owner->empty() && owner->front() != 0) {
    return std::nullopt;
  }
  // Tool windows; the desktop's own window is a type other than normal too.
  if (attributes->override_redirect) return std::nullopt;
  if (x.ListHolds(window, atoms.NetWmState, atoms.SkipTaskbar)) return std::nullopt;
  // Only the first type listed decides, and a window that states none passes as normal.
  if (auto types = x.Cardinals(window, atoms.WindowType); types && !types->empty() &&
                                                          types->front() != atoms.TypeNormal &&
                                                          types->front() != atoms.TypeDialog) {
    return std::nullopt;
  }
  auto title = x.Text(window, atoms.NetWmName);
  // The older WM_NAME stands in when _NET_WM_NAME is absent or empty.
  if (!title || title->empty()) title = x.Text(window, XCB_ATOM_WM_NAME);
  if (!title || title->empty()) return std::nullopt;
  CaptureCandidates::Window candidate{.Handle = window, .Title = *title, .Program = std::nullopt};
  // A window destroyed since the first request has no geometry; it is still returned, with its
  // size left at 0 x 0.
  if (auto geometry = TakeXcbReply(xcb_get_geometry_reply(x.Get(), xcb_get_geometry(x.Get(), window), nullptr))) {
    candidate.Width = geometry->width;
    candidate.Height = geometry->height;
  }
  return candidate;
}

// A process id has meaning only on the machine that gave it, so the window's host name must equal
// this one's before the id is resolved through /proc. A missing or unreadable piece gives none.
std::optional<std::string> CandidateProgram(const XcbConnection& x, xcb_window_t window) {
  auto machine = x.Text(window, XCB_ATOM_WM_CLIENT_MACHINE);
  std::array<char, 256> host{};
  // The array starts zeroed and its last byte is withheld from gethostname, so the name is
  // terminated even when it fills the rest.
  if (!machine || gethostname(host.data(), host.size() - 1) != 0 || *machine != host.data()) return std::nullopt;
  auto pid = x.Cardinals(window, x.Atom("_NET_WM_PID"));
  if (!pid || pid->empty() || pid->front() == 0) return std::nullopt;
  std::error_code error;
  // The error-code overload keeps an exited process or a link this user may not read from
  // throwing.
  auto program = std::filesystem::read_symlink(fmt::format("/proc/{}/exe", pid->front()), error);
  if (error) return std::nullopt;
  return program.string();
}

}  // namespace

std::string CaptureCandidates::Display::ToString() const {
  return fmt::format("Display {{ Handle = {}, Device = {}, X = {}, Y = {}, Width = {}, Height = {} }}", Handle, Device,
                     X, Y, Width, Height);
}

std::string CaptureCandidates::Window::ToString() const {
  return fmt::format("Window {{ Handle = {}, Title = {}, Program = {}, Width = {}, Height = {} }}", Handle, Title,
                     Program.value_or(""), Width, Height);
}

std::vector<CaptureCandidates::Display> CaptureCandidates::Displays() {
  XcbConnection x;
  return ListDisplays(x);
}

std::vector<CaptureCandidates::Window> CaptureCandidates::Windows() {
  XcbConnection x;
  CandidateAtoms atoms(x);
  std::optional<std::uint32_t> currentDesktop;
  if (auto current = x.Cardinals(x.Root(), atoms.CurrentDesktop); current && !current->empty()) {
    currentDesktop = current->front();
  }
  std::vector<Window> windows;
  for (xcb_window_t window : CandidateStackTopFirst(x, atoms)) {
    if (auto candidate = CandidateWindow(x, atoms, currentDesktop, window)) {
      // Done only for windows that passed, as it costs further requests and a /proc read.
      candidate->Program = CandidateProgram(x, window);
      windows.push_back(std::move(*candidate));
    }
  }
  return windows;
}

std::optional<std::string> CaptureCandidates::ProgramOf(std::uint64_t window) {
  XcbConnection x;
  return CandidateProgram(x, static_cast<xcb_window_t>(window));
}

}  // namespace pelmorant
