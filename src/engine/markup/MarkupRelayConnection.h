#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "model/core/Mutex.h"
#include "model/markup/IMarkupRelay.h"
#include "platform/websocket/WebSocket.h"

namespace pelmorant {

// One open relay connection: a send queue drained one message at a time in order, where a
// picture with a newer one behind it is skipped, and the received messages handed on. Its end is
// reported once, through the end callback, unless Dispose came first.
class MarkupRelayConnection final : public IMarkupConnection,
                                    public WebSocketEvents,
                                    public std::enable_shared_from_this<MarkupRelayConnection> {
 public:
  using Log = std::function<void(const std::string&)>;
  // The end: the reason text and the relay's close code (0 unless the relay closed).
  using Ended = std::function<void(std::int32_t code, const std::string& reason)>;

  // The close after Dispose.
  static constexpr std::int32_t kStoppedCode = 1000;
  static constexpr const char* kStoppedReason = "stopped";

  // More than this many bytes waiting to be sent end the connection: the link has stalled.
  static constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

  // Starts reading from `socket`. `picture` is empty on a host's connection: its binary messages
  // are dropped. After Dispose the queue drains for at most `drainTimeout`.
  static std::shared_ptr<MarkupRelayConnection> Open(std::shared_ptr<WebSocket> socket, MarkupTextReceived text,
                                                     MarkupPictureReceived picture, Ended ended, Log log,
                                                     std::chrono::milliseconds drainTimeout);

  bool Send(std::string text) override;
  bool SendPicture(std::vector<std::uint8_t> bytes) override;
  void Dispose() override;

  void OnText(std::string text) override;
  void OnBinary(std::vector<std::uint8_t> bytes) override;
  void OnClosed(std::int32_t code, std::string reason) override;
  void OnTooLarge() override;
  void OnLost(std::string message) override;

  // Use Open.
  MarkupRelayConnection(std::shared_ptr<WebSocket> socket, MarkupTextReceived text, MarkupPictureReceived picture,
                        Ended ended, Log log, std::chrono::milliseconds drainTimeout);

 private:
  using Item = std::variant<std::string, std::vector<std::uint8_t>>;

  bool Enqueue(Item item);
  // Sends the next item that is due, or the close frame once a disposed queue is empty.
  void SendNext() EXCLUDES(mutex_);
  void End(std::string reason, std::int32_t code);

  const std::shared_ptr<WebSocket> socket_;
  const MarkupTextReceived text_;
  const MarkupPictureReceived picture_;
  const Ended onEnd_;
  const Log log_;
  const std::chrono::milliseconds drainTimeout_;
  std::atomic<bool> over_{false};  // set once, by End or Dispose: nothing more is reported

  Mutex mutex_;
  std::deque<Item> queue_ GUARDED_BY(mutex_);
  std::size_t queuedBytes_ GUARDED_BY(mutex_) = 0;
  std::int32_t queuedPictures_ GUARDED_BY(mutex_) = 0;
  bool refusing_ GUARDED_BY(mutex_) = false;  // takes no more items
  bool disposed_ GUARDED_BY(mutex_) = false;  // drains, then closes with kStoppedCode
  bool ended_ GUARDED_BY(mutex_) = false;     // End ran: nothing more is sent
  bool closing_ GUARDED_BY(mutex_) = false;   // the close frame is on its way
  bool sending_ GUARDED_BY(mutex_) = false;   // the send loop runs
  Item inFlight_ GUARDED_BY(mutex_);
};

}  // namespace pelmorant
