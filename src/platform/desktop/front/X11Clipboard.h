#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelmorant {

// One form of the clipboard's content: its target name (such as "UTF8_STRING" or "image/png"),
// the type and unit size the owner gave it, and its bytes.
struct ClipboardFormat {
  std::string Target;
  std::string Type;
  std::uint8_t Format = 8;
  std::vector<std::uint8_t> Bytes;
  friend bool operator==(const ClipboardFormat&, const ClipboardFormat&) = default;
};

// What the clipboard held: every data format (no meta or side-effect target). Empty when nobody
// owned it. `Whole` is false when the owner offered more than the budget allowed in time.
struct ClipboardSnapshot {
  std::vector<ClipboardFormat> Formats;
  bool Whole = true;
  const ClipboardFormat* Find(std::string_view target) const;
  // The text the snapshot holds as UTF-8, when it holds any.
  std::optional<std::string> Text() const;
};

// A fetch of one of our formats: which X client asked (the base of its resource ids), its process
// when the server knows it, and the target.
struct ClipboardFetch {
  std::uint32_t Client = 0;
  std::optional<std::int32_t> Pid;
  std::string Target;
};

// The X11 CLIPBOARD selection on a connection, a window and a thread ("Pelmorant clipboard") of
// its own: reads every format of the owner (with INCR transfers), owns it with our own formats
// (answering TARGETS, TIMESTAMP, MULTIPLE and INCR requests, noting each fetch), and counts the
// owner changes through XFixes. There is no clipboard lock on X11: an owner that does not answer
// within 0.5 s counts as busy. Callable from any thread.
class X11Clipboard {
 public:
  static constexpr std::chrono::milliseconds kOwnerPatience{500};
  static constexpr std::size_t kSnapshotBudget = 32u << 20;

  // Connects to DISPLAY; none when no display answers or the server lacks XFixes.
  static std::unique_ptr<X11Clipboard> Open();
  // Hands our formats to a clipboard manager when one runs (waiting at most 1 s), then ends the thread.
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // How many times the owner changed since we connected.
  std::uint32_t Sequence() const;
  // Waits until the count differs from `seen` or `limit` passes; whether it changed.
  bool WaitForChange(std::uint32_t seen, std::chrono::milliseconds limit) const;
  // Every data format of the current owner, at most kSnapshotBudget bytes within kOwnerPatience;
  // none when the owner did not answer in time (busy). Our own formats come from memory.
  std::optional<ClipboardSnapshot> Take();
  // The owner's text as UTF-8: none when it answered without text; busy when it did not answer.
  struct TextReading {
    bool Busy = false;
    std::optional<std::string> Text;
  };
  TextReading ReadText();
  // Owns the clipboard with `formats` (an empty list lets the clipboard go to nobody); false when
  // the server refused. Starts a new list of fetches.
  bool Offer(std::vector<ClipboardFormat> formats);
  // Waits until a fetch since the last offer satisfies `wanted`, or `limit` passes.
  bool WaitForFetch(const std::function<bool(const ClipboardFetch&)>& wanted, std::chrono::milliseconds limit) const;
  // Whether we own the clipboard now.
  bool Owned() const;

  struct Connection;

 private:
  explicit X11Clipboard(std::unique_ptr<Connection> connection);
  // Runs `job` on the clipboard thread and waits for it.
  void Call(const std::function<void()>& job);
  void Loop(std::stop_token stop);

  const std::unique_ptr<Connection> connection_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::uint32_t sequence_ = 0;
  bool owned_ = false;
  std::vector<ClipboardFetch> fetches_;
  std::vector<std::function<void()>> jobs_;
  std::jthread thread_;
};

// Whether `target` names a text format: UTF8_STRING, STRING, TEXT, COMPOUND_TEXT or text/plain.
bool IsTextTarget(std::string_view target);

}  // namespace pelmorant
