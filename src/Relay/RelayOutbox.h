#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/websocket/WebSocket.h"

namespace pelmorant {

// The messages waiting for one connection of the relay, sent one at a time in order. Used on
// the relay's I/O thread only. A peer that lets more than kMaxQueuedBytes wait has stalled: its
// connection is aborted.
class RelayOutbox {
 public:
  static constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

  explicit RelayOutbox(std::shared_ptr<WebSocket> socket) : socket_(std::move(socket)) {}

  // Queues one message; false when the connection is closing or has stalled (it is then aborted).
  bool Send(WebSocketMessageKind kind, std::shared_ptr<const std::string> bytes);
  bool SendText(std::string text);
  // Closes with `code` once what is queued has gone, within `limit`.
  void Close(std::int32_t code, std::string reason, std::chrono::milliseconds limit);

 private:
  struct Item {
    WebSocketMessageKind Kind;
    std::shared_ptr<const std::string> Bytes;
  };
  void SendNext();

  std::shared_ptr<WebSocket> socket_;
  std::deque<Item> queue_;
  std::size_t queuedBytes_ = 0;
  bool sending_ = false;
  bool closing_ = false;
  std::optional<std::pair<std::int32_t, std::string>> close_;
  // Alive while the outbox is: a send that finishes after it is gone does nothing more.
  std::shared_ptr<RelayOutbox*> self_ = std::make_shared<RelayOutbox*>(this);
};

}  // namespace pelmorant
