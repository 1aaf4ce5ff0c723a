#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmorant {

enum class WebSocketMessageKind { Text, Binary };

// The largest message of each kind that a connection reads; exactly the limit is accepted.
struct WebSocketLimits {
  std::size_t MaxText = 262144;
  std::size_t MaxBinary = 262144;
};

// What happens on one connection, told on the I/O thread that runs it, one call at a time, in
// the order the messages arrived. After OnClosed, OnTooLarge or OnLost nothing more is told.
class WebSocketEvents {
 public:
  virtual ~WebSocketEvents() = default;
  virtual void OnText(std::string text) = 0;
  virtual void OnBinary(std::vector<std::uint8_t> bytes) = 0;
  // The peer sent a close frame: its code (0 when it gave none) and its reason.
  virtual void OnClosed(std::int32_t code, std::string reason) = 0;
  // The peer sent a message over the limit of its kind; the connection is closed.
  virtual void OnTooLarge() = 0;
  // Reading failed: the socket broke, the idle time-out passed, or the connection was aborted.
  virtual void OnLost(std::string message) = 0;
};

// An error text, or none on success.
using WebSocketDone = std::function<void(std::optional<std::string> error)>;

// One open WebSocket connection. Every operation may be called from any thread; the work runs
// on the connection's I/O thread and `done` is called there. One Send at a time: the caller
// waits for `done` before the next, and keeps the bytes alive until then.
class WebSocket {
 public:
  virtual ~WebSocket() = default;

  // Starts reading, telling `events` what arrives. Called once. The connection keeps `events`
  // only while a read is pending, so the events may own the connection.
  virtual void Start(std::shared_ptr<WebSocketEvents> events) = 0;
  virtual void Send(WebSocketMessageKind kind, std::span<const std::uint8_t> bytes, WebSocketDone done) = 0;
  // Sends the close frame and waits for the peer's, within the connection's close time-out.
  virtual void Close(std::int32_t code, std::string reason, WebSocketDone done) = 0;
  // Closes the socket at once: pending operations fail, and OnLost is told unless the
  // connection had already ended.
  virtual void Abort() = 0;
  // Aborts the connection after `delay` unless it has closed by then.
  virtual void AbortAfter(std::chrono::milliseconds delay) = 0;
  // Runs `work` on the connection's I/O thread, after what is already waiting there.
  virtual void Post(std::function<void()> work) = 0;
  // The peer's address as text ("127.0.0.1", "::1"): the client's own, or the one a trusted
  // proxy reported for it.
  virtual const std::string& PeerAddress() const = 0;
};

// Beast's time-outs of an open connection: the closing handshake, and the idle time after which
// a connection that answers nothing (pings are sent at half of it) is lost.
struct WebSocketTimeouts {
  std::chrono::milliseconds Close{2000};
  std::chrono::milliseconds Idle{60000};
};

}  // namespace pelmorant
