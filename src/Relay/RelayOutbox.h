#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/websocket/WebSocket.h"

namespace pelmorant {

// The messages waiting for one connection of the relay, sent one at a time in order. Any thread
// may use it: its session's strand queues, the connection's own thread finishes each send. A peer
// that lets more than kMaxQueuedBytes wait has stalled: its connection is aborted.
class RelayOutbox {
 public:
  static constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

  explicit RelayOutbox(std::shared_ptr<WebSocket> socket);

  // Queues one message; false when the connection is closing or has stalled (it is then aborted).
  bool Send(WebSocketMessageKind kind, std::shared_ptr<const std::string> bytes);
  bool SendText(std::string text);
  // Closes with `code` once what is queued has gone, within `limit`.
  void Close(std::int32_t code, std::string reason, std::chrono::milliseconds limit);

 private:
  // Shared with the send in flight, which may finish on another thread after the outbox is gone.
  struct State;
  static void SendNextLocked(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace pelmorant
