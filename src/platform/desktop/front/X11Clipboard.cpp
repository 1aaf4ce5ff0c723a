/*
 * Reads, owns and watches the X11 CLIPBOARD selection from one dedicated thread. Public methods
 * wrap their work in a job; Call queues it, wakes the thread through an eventfd and blocks until
 * Loop has run it. Between jobs, and inside jobs that wait for an answer, incoming events go
 * through Dispatch, so other clients are still served while we read from an owner. The served
 * formats and transfers belong to that thread and need no lock, while the owner count, ownership
 * flag, fetch list and job queue are shared under mutex_.
 */
#include "platform/desktop/front/X11Clipboard.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "platform/desktop/front/ActiveWindow.h"
#include "platform/desktop/front/XcbAtoms.h"
#include "platform/hotkeys/X11Keyboard.h"

namespace pelmorant {

namespace {

using Clock = std::chrono::steady_clock;

// Targets that describe the content or act on it rather than carry it.
constexpr std::array kMetaTargets = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION",
                                     "INSERT_PROPERTY"};

bool IsMeta(std::string_view target) {
  return std::find(kMetaTargets.begin(), kMetaTargets.end(), target) != kMetaTargets.end();
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace

// The prefix test lets a parameter follow, so "text/plain;charset=utf-8" counts as text while
// "text/html" does not.
bool IsTextTarget(std::string_view target) {
  return target == "UTF8_STRING" || target == "STRING" || target == "TEXT" || target == "COMPOUND_TEXT" ||
         target.starts_with("text/plain");
}

// The result points into Formats and is valid only as long as that vector is left unchanged.
const ClipboardFormat* ClipboardSnapshot::Find(std::string_view target) const {
  for (const ClipboardFormat& format : Formats) {
    if (format.Target == target) return &format;
  }
  return nullptr;
}

// Takes the first of two UTF-8 targets that is present. A format with no bytes yields an empty
// string, which differs from having no text.
std::optional<std::string> ClipboardSnapshot::Text() const {
  for (const std::string_view target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    if (const ClipboardFormat* format = Find(target)) return std::string(format->Bytes.begin(), format->Bytes.end());
  }
  return std::nullopt;
}

struct X11Clipboard::Connection {
  Connection(xcb_connection_t* handle) : Handle(handle) {}
  ~Connection() {
    // Wake stays -1 when Setup failed before making the eventfd.
    if (Wake >= 0) close(Wake);
    xcb_disconnect(Handle);
  }

  // A format we serve in pieces to one requestor.
  // It keeps its own copy, so that a new offer does not cut it short.
  struct Transfer {
    xcb_window_t Requestor;
    xcb_atom_t Property;
    xcb_atom_t Type;
    ClipboardFormat Format;
    // Bytes already sent; the next piece starts here.
    std::size_t Offset;
  };
  // What an owner answered to one conversion.
  enum class Answer { Data, Refused, Silent, OverBudget };

  xcb_connection_t* const Handle;
  // Set before the thread starts; Dispatch, Drop, Offer and Note reach the shared state through
  // it.
  X11Clipboard* Owner = nullptr;
  std::unique_ptr<ActiveWindow> Clients;
  int Wake = -1;
  // First event number the server assigned to XFixes; Dispatch adds the notify code to it.
  std::uint8_t FixesEvent = 0;
  xcb_window_t Window = XCB_NONE;
  std::map<std::string, xcb_atom_t> Atoms;
  std::vector<ClipboardFormat> Served;
  // Both run parallel to Served: index i in each describes Served[i], so the three are filled and
  // cleared together.
  std::vector<xcb_atom_t> ServedTargets, ServedTypes;
  // Server time of our latest offer. Requests and clears with an older time belong to an earlier
  // ownership.
  xcb_timestamp_t OwnedAt = 0;
  std::vector<Transfer> Transfers;
  // Largest number of bytes written to a property in one request; bigger formats go out through
  // INCR.
  std::size_t Chunk = 0;

  // Interning waits for a server reply, so atoms are cached by name; Serve and Put look several up
  // for each request.
  xcb_atom_t Atom(const std::string& name) {
    auto it = Atoms.find(name);
    if (it == Atoms.end()) it = Atoms.emplace(name, InternAtom(Handle, name)).first;
    return it->second;
  }

  bool Setup() {
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(Handle, &xcb_xfixes_id);
    if (!fixes || !fixes->present) return false;
    FixesEvent = fixes->first_event;
    // XFixes expects a client to announce its version before other XFixes requests. The reply is
    // not needed and is freed at once.
    std::free(xcb_xfixes_query_version_reply(Handle, xcb_xfixes_query_version(Handle, 5, 0), nullptr));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Handle)).data;
    // A 1x1 input-only window that is never mapped. It acts as selection owner and as requestor,
    // and its property events drive ServerTime and the INCR reads.
    Window = xcb_generate_id(Handle);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(Handle, XCB_COPY_FROM_PARENT, Window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    // Watching window destruction and client close as well makes an owner that exits count as a
    // change, not just one that is replaced.
    xcb_xfixes_select_selection_input(Handle, Window, Atom("CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The server states its limit in 4-byte units, and 64 bytes are kept for the request header. A
    // limit of 65535 units gives 262140 - 64 = 262076 bytes; larger limits are capped at 262144.
    // Both are multiples of 4, so a piece does not split a 16- or 32-bit unit.
    Chunk = std::min<std::size_t>(xcb_get_maximum_request_length(Handle) * 4 - 64, 256u << 10);
    xcb_flush(Handle);
    // Non-blocking, because Loop reads it after every poll, even when only the X socket was ready.
    Wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return Wake >= 0 && xcb_connection_has_error(Handle) == 0;
  }

  // Handles every event already read, then waits for more until `deadline` (or for a posted job
  // when `jobs` is given); returns the first event `wanted` takes, or none at the deadline.
  XcbReply<xcb_generic_event_t> WaitFor(Clock::time_point deadline,
                                        const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    for (;;) {
      // The queue is emptied before polling, since events xcb has already read no longer make the
      // socket readable.
      while (xcb_generic_event_t* raw = xcb_poll_for_event(Handle)) {
        XcbReply<xcb_generic_event_t> event(raw);
        if (wanted && wanted(*event)) return event;
        Dispatch(*event);
      }
      if (xcb_connection_has_error(Handle)) return nullptr;
      const int timeout = MillisecondsUntil(deadline);
      if (timeout == 0) return nullptr;
      pollfd fds[1] = {{xcb_get_file_descriptor(Handle), POLLIN, 0}};
      poll(fds, 1, timeout);
    }
  }

  void Dispatch(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client, as selection notifies are; it is masked off
    // to get the plain type.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == FixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
      const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
      // Counts our own offers as well as those of others. This branch can only clear owned_; Offer
      // is what sets it.
      const std::lock_guard lock(Owner->mutex_);
      ++Owner->sequence_;
      if (notify.owner != Window) Owner->owned_ = false;
      Owner->changed_.notify_all();
    } else if (type == XCB_SELECTION_CLEAR) {
      // A clear older than our latest offer ended an earlier ownership.
      if (reinterpret_cast<const xcb_selection_clear_event_t&>(event).time >= OwnedAt) Drop();
    } else if (type == XCB_SELECTION_REQUEST) {
      Serve(reinterpret_cast<const xcb_selection_request_event_t&>(event));
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      // A requestor deletes the property once it has read a piece, which is the signal to send the
      // next one.
      if (notify.state == XCB_PROPERTY_DELETE) Continue(notify.window, notify.atom);
    }
  }

  // Forgets the offered formats after ownership is lost. Transfers already under way go on, since
  // each holds its own copy.
  void Drop() {
    Served.clear();
    ServedTargets.clear();
    ServedTypes.clear();
    const std::lock_guard lock(Owner->mutex_);
    Owner->owned_ = false;
  }

  // The server's time now, through a property change on our window.
  xcb_timestamp_t ServerTime() {
    // Appending zero bytes leaves the property's content as it was but still produces a
    // PropertyNotify that carries the server's time.
    xcb_change_property(Handle, XCB_PROP_MODE_APPEND, Window, Atom("PELMORANT_TIME"), XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(Handle);
    const auto event = WaitFor(Clock::now() + std::chrono::seconds(1), [&](const xcb_generic_event_t& e) {
      return (e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
             reinterpret_cast<const xcb_property_notify_event_t&>(e).window == Window;
    });
    // Without an answer within a second the time is 0, and the comparisons with OwnedAt then let
    // every event time through.
    return event ? reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time : XCB_CURRENT_TIME;
  }

  // Replaces what we serve and claims the selection, or releases it when the list is empty.
  // Success is judged by asking the server who owns the selection afterwards, as the claim itself
  // returns no result.
  bool Offer(std::vector<ClipboardFormat> formats) {
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    // Fetched before Served is replaced, because the wait dispatches events and requests arriving
    // meanwhile still concern the old content.
    const xcb_timestamp_t time = ServerTime();
    const bool nobody = formats.empty();
    Served = std::move(formats);
    ServedTargets.clear();
    ServedTypes.clear();
    for (const ClipboardFormat& format : Served) {
      ServedTargets.push_back(Atom(format.Target));
      // A format without a type of its own is sent with its target as the type, so "UTF8_STRING"
      // goes out as type UTF8_STRING.
      ServedTypes.push_back(Atom(format.Type.empty() ? format.Target : format.Type));
    }
    // The formats are in place before the claim, so the first request that follows it finds them.
    xcb_set_selection_owner(Handle, nobody ? XCB_NONE : Window, clipboard, time);
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(Handle, xcb_get_selection_owner(Handle, clipboard), nullptr));
    const bool taken = owner && owner->owner == (nobody ? XCB_NONE : Window);
    // Set before the queue is drained, so that a late clear from an earlier ownership is
    // recognised as older and ignored.
    OwnedAt = time;
    // The owner change our own request caused counts before the offer returns.
    while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(Handle)) {
      const XcbReply<xcb_generic_event_t> event(raw);
      Dispatch(*event);
    }
    const std::lock_guard lock(Owner->mutex_);
    // Written after the drain, because a notify about a previous owner handled there may have
    // cleared the flag.
    Owner->owned_ = taken && !nobody;
    Owner->fetches_.clear();
    return taken;
  }

  // Answers one conversion request. The requestor is told in every case: a notify with the
  // property it can read, or with none when the request is refused.
  void Serve(const xcb_selection_request_event_t& request) {
    // Older clients may name no property; the convention is then to use the target atom as the
    // property.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool served = false;
    if (!Served.empty() && request.selection == Atom("CLIPBOARD") &&
        (request.time == XCB_CURRENT_TIME || request.time >= OwnedAt)) {
      if (request.target == Atom("MULTIPLE") && request.property != XCB_NONE) {
        served = ServeMultiple(request.requestor, request.property);
      } else {
        served = Put(request.requestor, request.target, property);
      }
    }
    xcb_selection_notify_event_t notify;
    std::memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : XCB_NONE;
    xcb_send_event(Handle, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(Handle);
  }

  // Handles several conversions in one request. The property holds pairs of target and destination
  // property; each pair goes through Put, and a failed one gets its property replaced by none.
  // With pairs (TARGETS, A) and (unknown, B), A is filled and the list is written back as
  // (TARGETS, A), (unknown, none).
  bool ServeMultiple(xcb_window_t requestor, xcb_atom_t property) {
    const XcbReply<xcb_get_property_reply_t> pairs(xcb_get_property_reply(
        Handle, xcb_get_property(Handle, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!pairs || pairs->format != 32) return false;
    std::vector<xcb_atom_t> atoms(static_cast<const xcb_atom_t*>(xcb_get_property_value(pairs.get())),
                                  static_cast<const xcb_atom_t*>(xcb_get_property_value(pairs.get())) +
                                      xcb_get_property_value_length(pairs.get()) / 4);
    // Stepping by two with i + 1 in range ignores an unpaired last atom.
    for (std::size_t i = 0; i + 1 < atoms.size(); i += 2) {
      if (!Put(requestor, atoms[i], atoms[i + 1])) atoms[i + 1] = XCB_NONE;
    }
    xcb_change_property(Handle, XCB_PROP_MODE_REPLACE, requestor, property, pairs->type, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    return true;
  }

  // Writes one target into the requestor's property; false when we do not serve it. TARGETS and
  // TIMESTAMP return before Note, so only requests for actual content are recorded as fetches.
  bool Put(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
    if (target == Atom("TARGETS")) {
      std::vector<xcb_atom_t> targets = {Atom("TARGETS"), Atom("TIMESTAMP"), Atom("MULTIPLE")};
      targets.insert(targets.end(), ServedTargets.begin(), ServedTargets.end());
      xcb_change_property(Handle, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(targets.size()), targets.data());
      return true;
    }
    if (target == Atom("TIMESTAMP")) {
      xcb_change_property(Handle, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &OwnedAt);
      return true;
    }
    const auto found = std::find(ServedTargets.begin(), ServedTargets.end(), target);
    if (found == ServedTargets.end()) return false;
    const auto index = static_cast<std::size_t>(found - ServedTargets.begin());
    const ClipboardFormat& format = Served[index];
    Note(requestor, format.Target);
    if (format.Bytes.size() > Chunk) {
      const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      // Event masks are kept per client, so this does not alter the requestor's own. Without it we
      // would not hear of the deletions that drive Continue.
      xcb_change_window_attributes(Handle, requestor, XCB_CW_EVENT_MASK, &mask);
      const auto size = static_cast<std::uint32_t>(format.Bytes.size());
      // The property first holds just the total size under type INCR. Data follows once the
      // requestor deletes it, hence the starting offset of 0.
      xcb_change_property(Handle, XCB_PROP_MODE_REPLACE, requestor, property, Atom("INCR"), 32, 1, &size);
      Transfers.push_back({requestor, property, ServedTypes[index], format, 0});
      return true;
    }
    // The server counts units rather than bytes: 12 bytes in format 32 are 3 units.
    const std::uint32_t units = static_cast<std::uint32_t>(format.Bytes.size() / (format.Format / 8));
    xcb_change_property(Handle, XCB_PROP_MODE_REPLACE, requestor, property, ServedTypes[index], format.Format, units,
                        format.Bytes.data());
    return true;
  }

  // The next piece of an INCR transfer, once the requestor took the last one.
  void Continue(xcb_window_t window, xcb_atom_t property) {
    const auto transfer = std::find_if(Transfers.begin(), Transfers.end(), [&](const Transfer& t) {
      return t.Requestor == window && t.Property == property;
    });
    // Deletions on our own window, such as those made by Convert, also arrive here and match no
    // transfer.
    if (transfer == Transfers.end()) return;
    const ClipboardFormat& format = transfer->Format;
    // With a Chunk of 262144, 600000 bytes go out as 262144, 262144 and 75712, and then as an
    // empty piece that tells the requestor the transfer is complete.
    const std::size_t size = std::min(Chunk, format.Bytes.size() - transfer->Offset);
    const std::uint32_t units = static_cast<std::uint32_t>(size / (format.Format / 8));
    xcb_change_property(Handle, XCB_PROP_MODE_REPLACE, window, property, transfer->Type, format.Format, units,
                        format.Bytes.data() + transfer->Offset);
    transfer->Offset += size;
    // Erased last, since `format` refers into this element.
    if (size == 0) Transfers.erase(transfer);
    xcb_flush(Handle);
  }

  // Records who fetched what and wakes WaitForFetch. The client is looked up before locking, so
  // mutex_ is held only for the push.
  void Note(xcb_window_t requestor, const std::string& target) {
    ClipboardFetch fetch{Clients->ClientOf(requestor), Clients->PidOfClient(requestor), target};
    const std::lock_guard lock(Owner->mutex_);
    Owner->fetches_.push_back(std::move(fetch));
    Owner->changed_.notify_all();
  }

  // Asks the owner of `selection` for `target`, reading INCR transfers, within `deadline` and
  // `budget` bytes.
  Answer Convert(xcb_atom_t selection, xcb_atom_t target, Clock::time_point deadline, std::size_t budget,
                 ClipboardFormat& out) {
    const xcb_atom_t property = Atom("PELMORANT_SELECTION");
    // Clears anything an earlier conversion left, so that old bytes are not taken for this answer.
    xcb_delete_property(Handle, Window, property);
    xcb_convert_selection(Handle, Window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(Handle);
    const auto notified = WaitFor(deadline, [&](const xcb_generic_event_t& e) {
      return (e.response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
             reinterpret_cast<const xcb_selection_notify_event_t&>(e).requestor == Window;
    });
    if (!notified) return Answer::Silent;
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == XCB_NONE) {
      return Answer::Refused;
    }
    auto read = [&]() {
      // Reads and deletes in one request. In an INCR transfer the deletion asks the owner for the
      // next piece. The length is in 4-byte units and large enough to take the whole value at
      // once.
      return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
          Handle, xcb_get_property(Handle, 1, Window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr));
    };
    auto reply = read();
    if (!reply) return Answer::Refused;
    const auto append = [&](const xcb_get_property_reply_t& part) {
      const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(&part));
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(&part));
      out.Bytes.insert(out.Bytes.end(), bytes, bytes + length);
      return length;
    };
    if (reply->type != Atom("INCR")) {
      out.Type = AtomName(Handle, reply->type);
      // A missing property reports format 0. Storing 8 keeps the division by Format / 8 in Put and
      // Continue valid if this format is offered again.
      out.Format = reply->format == 0 ? 8 : reply->format;
      append(*reply);
      return out.Bytes.size() > budget ? Answer::OverBudget : Answer::Data;
    }
    // The notify for the INCR property itself came before the SelectionNotify and was consumed by
    // the first wait, so the events seen here are for data pieces. The deadline covers the whole
    // transfer and is not renewed for each piece.
    for (;;) {
      const auto piece = WaitFor(deadline, [&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return notify.window == Window && notify.atom == property && notify.state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!piece) return Answer::Silent;
      reply = read();
      if (!reply) return Answer::Refused;
      out.Type = AtomName(Handle, reply->type);
      out.Format = reply->format == 0 ? 8 : reply->format;
      // An empty piece ends the transfer.
      if (append(*reply) == 0) return Answer::Data;
      if (out.Bytes.size() > budget) return Answer::OverBudget;
    }
  }

  // Lists the owner's targets, then converts them one by one. An empty snapshot means nobody owns
  // the clipboard or nothing was readable, while no snapshot means the owner did not list its
  // targets in time.
  std::optional<ClipboardSnapshot> Take() {
    if (!Served.empty()) return ClipboardSnapshot{Served, true};
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(Handle, xcb_get_selection_owner(Handle, clipboard), nullptr));
    if (!owner || owner->owner == XCB_NONE) return ClipboardSnapshot{};
    // One deadline for the list and all formats together, so a slow owner cannot hold the thread
    // for 500 ms per format.
    const Clock::time_point deadline = Clock::now() + kOwnerPatience;
    ClipboardFormat list;
    if (Convert(clipboard, Atom("TARGETS"), deadline, kSnapshotBudget, list) == Answer::Silent) return std::nullopt;
    ClipboardSnapshot snapshot;
    std::size_t left = kSnapshotBudget;
    const auto* targets = reinterpret_cast<const xcb_atom_t*>(list.Bytes.data());
    // If the owner refuses TARGETS, the list keeps its default format of 8 and the loop does not
    // run.
    for (std::size_t i = 0; list.Format == 32 && i < list.Bytes.size() / 4; ++i) {
      const std::string name = AtomName(Handle, targets[i]);
      // Converting a target such as DELETE would make the owner act, so meta targets are skipped;
      // a repeated name is read once.
      if (name.empty() || IsMeta(name) || snapshot.Find(name)) continue;
      ClipboardFormat format{name, {}, 8, {}};
      const Answer answer = Convert(clipboard, targets[i], deadline, left, format);
      if (answer == Answer::Data) {
        // Cannot go below zero, because Data is returned only when the size fits `left`. After a
        // 10 MiB format, 22 of the 32 MiB remain for the others.
        left -= format.Bytes.size();
        snapshot.Formats.push_back(std::move(format));
      } else if (answer != Answer::Refused) {
        snapshot.Whole = false;
        // Too large a format is left out and smaller ones may still fit, but after silence the
        // shared deadline is spent and further requests would fail too.
        if (answer == Answer::Silent) break;
      }
    }
    return snapshot;
  }

  TextReading ReadText() {
    if (!Served.empty()) return {false, ClipboardSnapshot{Served, true}.Text()};
    const Clock::time_point deadline = Clock::now() + kOwnerPatience;
    ClipboardFormat format;
    const Answer answer = Convert(Atom("CLIPBOARD"), Atom("UTF8_STRING"), deadline, kSnapshotBudget, format);
    if (answer == Answer::Silent) return {true, std::nullopt};
    // A refusal and a text over the budget both read as no text, not as busy.
    if (answer != Answer::Data) return {false, std::nullopt};
    return {false, std::string(format.Bytes.begin(), format.Bytes.end())};
  }

  // Asks a running clipboard manager to keep our formats, serving its requests meanwhile.
  void HandToManager() {
    if (Served.empty()) return;
    const xcb_atom_t manager = Atom("CLIPBOARD_MANAGER");
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(Handle, xcb_get_selection_owner(Handle, manager), nullptr));
    if (!owner || owner->owner == XCB_NONE) return;
    ClipboardFormat ignored;
    // The manager fetches our formats while this waits, and WaitFor dispatches those requests to
    // Serve. Its closing notify ends the wait; the result itself is not used.
    Convert(manager, Atom("SAVE_TARGETS"), Clock::now() + std::chrono::seconds(1), kSnapshotBudget, ignored);
  }
};

std::unique_ptr<X11Clipboard> X11Clipboard::Open() {
  // xcb_connect returns a handle even when it fails, and that handle must be disconnected too, so
  // it is wrapped before the error check.
  auto connection = std::make_unique<Connection>(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection->Handle)) return nullptr;
  connection->Clients = ActiveWindow::Open();
  if (!connection->Clients || !connection->Setup()) return nullptr;
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(connection)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
  // Must come before the thread starts, as the first dispatched event may already use it.
  connection_->Owner = this;
  thread_ = std::jthread([this](std::stop_token stop) { Loop(stop); });
}

X11Clipboard::~X11Clipboard() {
  // Needs the thread still running, so it comes before the stop request.
  Call([this] { connection_->HandToManager(); });
  thread_.request_stop();
  const std::uint64_t one = 1;
  // Loop polls without a timeout and does not notice a stop request by itself; this write wakes
  // it.
  [[maybe_unused]] const auto written = write(connection_->Wake, &one, sizeof one);
  thread_.join();
}

// Each round runs the queued jobs, drains the events, flushes and then sleeps until the X socket
// or the eventfd is ready. It ends on a stop request or a broken connection.
void X11Clipboard::Loop(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "Pelmorant clipb");
  Connection& c = *connection_;
  while (!stop.stop_requested() && xcb_connection_has_error(c.Handle) == 0) {
    std::vector<std::function<void()>> jobs;
    {
      const std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    // Run without mutex_, which Offer and Dispatch lock themselves; holding it here would
    // deadlock.
    for (const auto& job : jobs) job();
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c.Handle)) {
      const XcbReply<xcb_generic_event_t> event(raw);
      c.Dispatch(*event);
    }
    xcb_flush(c.Handle);
    {
      const std::lock_guard lock(mutex_);
      if (!jobs_.empty()) continue;
    }
    pollfd fds[2] = {{xcb_get_file_descriptor(c.Handle), POLLIN, 0}, {c.Wake, POLLIN, 0}};
    poll(fds, 2, -1);
    std::uint64_t count = 0;
    // Resets the counter, so several wakes collapse into one. The jobs are collected after this,
    // and a job posted later writes again, so no wake is lost.
    [[maybe_unused]] const auto drained = read(c.Wake, &count, sizeof count);
  }
  // Callers waiting on a job the ended loop will not run get it run here.
  std::vector<std::function<void()>> jobs;
  {
    const std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  for (const auto& job : jobs) job();
}

// The queued lambda refers to locals of this call, which is sound because the call returns only
// after the job has run. It must not be called from the clipboard thread, which would then wait
// for itself.
void X11Clipboard::Call(const std::function<void()>& job) {
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back([&] {
      job();
      const std::lock_guard doneLock(doneMutex);
      done = true;
      // Signalled with doneMutex held, so the caller cannot wake and destroy the condition
      // variable before the notify has finished.
      doneSignal.notify_all();
    });
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(connection_->Wake, &one, sizeof one);
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
}

std::uint32_t X11Clipboard::Sequence() const {
  const std::lock_guard lock(mutex_);
  return sequence_;
}

bool X11Clipboard::WaitForChange(std::uint32_t seen, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // Tests for a difference rather than an increase, so a change made before the call returns at
  // once and a wrapped counter still works.
  return changed_.wait_for(lock, limit, [&] { return sequence_ != seen; });
}

std::optional<ClipboardSnapshot> X11Clipboard::Take() {
  std::optional<ClipboardSnapshot> snapshot;
  Call([&] { snapshot = connection_->Take(); });
  return snapshot;
}

X11Clipboard::TextReading X11Clipboard::ReadText() {
  TextReading reading;
  Call([&] { reading = connection_->ReadText(); });
  return reading;
}

bool X11Clipboard::Offer(std::vector<ClipboardFormat> formats) {
  bool taken = false;
  Call([&] { taken = connection_->Offer(std::move(formats)); });
  return taken;
}

bool X11Clipboard::WaitForFetch(const std::function<bool(const ClipboardFetch&)>& wanted,
                                std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // `wanted` runs with mutex_ held and must not call back into methods that lock it, such as Owned
  // or Sequence. Fetches recorded before the call count too.
  return changed_.wait_for(lock, limit, [&] { return std::any_of(fetches_.begin(), fetches_.end(), wanted); });
}

bool X11Clipboard::Owned() const {
  const std::lock_guard lock(mutex_);
  return owned_;
}

}  // namespace pelmorant
