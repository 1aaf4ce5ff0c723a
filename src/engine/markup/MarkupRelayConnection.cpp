/*
 * Sends queued texts and pictures over a web socket one at a time and passes received messages to
 * callbacks. Enqueue adds items under mutex_ and, when no send runs, posts SendNext; each
 * completed send calls SendNext again, so the loop feeds itself until the queue is empty. sending_
 * marks that loop as running and keeps a second one from starting. Dispose refuses new items but
 * lets the queue drain before the close, while End drops the queue and aborts the socket. Both set
 * over_, and an end is reported only if End comes first.
 */
#include "engine/markup/MarkupRelayConnection.h"

#include <exception>
#include <span>
#include <utility>

#include "model/core/ExceptionText.h"

namespace pelmorant {
namespace {

std::size_t MarkupQueuedSize(const std::variant<std::string, std::vector<std::uint8_t>>& item) {
  return std::visit([](const auto& bytes) { return bytes.size(); }, item);
}

}  // namespace

std::shared_ptr<MarkupRelayConnection> MarkupRelayConnection::Open(std::shared_ptr<WebSocket> socket,
                                                                   MarkupTextReceived text,
                                                                   MarkupPictureReceived picture, Ended ended, Log log,
                                                                   std::chrono::milliseconds drainTimeout) {
  auto connection = std::make_shared<MarkupRelayConnection>(socket, std::move(text), std::move(picture),
                                                            std::move(ended), std::move(log), drainTimeout);
  socket->Start(connection);
  return connection;
}

MarkupRelayConnection::MarkupRelayConnection(std::shared_ptr<WebSocket> socket, MarkupTextReceived text,
                                             MarkupPictureReceived picture, Ended ended, Log log,
                                             std::chrono::milliseconds drainTimeout)
    : socket_(std::move(socket)),
      text_(std::move(text)),
      picture_(std::move(picture)),
      onEnd_(std::move(ended)),
      log_(std::move(log)),
      drainTimeout_(drainTimeout) {}

bool MarkupRelayConnection::Send(std::string text) { return Enqueue(std::move(text)); }

bool MarkupRelayConnection::SendPicture(std::vector<std::uint8_t> bytes) { return Enqueue(std::move(bytes)); }

bool MarkupRelayConnection::Enqueue(Item item) {
  {
    MutexLock lock(mutex_);
    if (refusing_) return false;
    const std::size_t size = MarkupQueuedSize(item);
    // Only waiting items count, since SendNext takes an item's size off before sending it. With
    // 16,000,000 bytes waiting, 777,216 more are still accepted, as that makes exactly 16,777,216;
    // one byte more ends the connection.
    if (queuedBytes_ + size > kMaxQueuedBytes) {
      // The link has stalled: end it on the connection's own thread, never the caller's.
      refusing_ = true;
      socket_->Post(
          [self = shared_from_this()] { self->End("the connection failed (more than 16 MiB waited to be sent)", 0); });
      return false;
    }
    if (std::holds_alternative<std::vector<std::uint8_t>>(item)) ++queuedPictures_;
    queuedBytes_ += size;
    queue_.push_back(std::move(item));
    if (sending_) return true;
    sending_ = true;
  }
  socket_->Post([self = shared_from_this()] { self->SendNext(); });
  return true;
}

void MarkupRelayConnection::SendNext() {
  MutexLock lock(mutex_);
  while (!queue_.empty() && !ended_) {
    Item item = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= MarkupQueuedSize(item);
    // The count drops for each picture taken out, and what is left tells whether a newer one
    // waits. With picture A, a text and picture B queued, A brings it from 2 to 1 and is skipped,
    // the text goes out, and B brings it to 0 and is sent.
    if (std::holds_alternative<std::vector<std::uint8_t>>(item) && --queuedPictures_ > 0) continue;
    // The span passed to Send points into inFlight_, so the member keeps the bytes in place until
    // the completion calls SendNext.
    inFlight_ = std::move(item);
    const bool binary = std::holds_alternative<std::vector<std::uint8_t>>(inFlight_);
    const auto bytes = std::visit(
        [](const auto& held) {
          return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(held.data()), held.size());
        },
        inFlight_);
    socket_->Send(binary ? WebSocketMessageKind::Binary : WebSocketMessageKind::Text, bytes,
                  [self = shared_from_this()](std::optional<std::string> error) {
                    if (error) {
                      self->End("the connection failed (" + *error + ")", 0);
                      return;
                    }
                    self->SendNext();
                  });
    return;
  }
  inFlight_ = std::string();
  if (disposed_ && !ended_ && !closing_) {
    closing_ = true;
    socket_->Close(kStoppedCode, kStoppedReason, [self = shared_from_this()](std::optional<std::string> error) {
      if (error) self->End("the connection failed (" + *error + ")", 0);
    });
    // sending_ stays true on this way out, so nothing starts the loop again once the close has
    // begun.
    return;
  }
  sending_ = false;
}

void MarkupRelayConnection::Dispose() {
  // over_ is set before the lock is taken, so received messages stop being passed on even while
  // the queue still drains.
  over_.exchange(true);
  bool start = false;
  {
    MutexLock lock(mutex_);
    if (disposed_ || ended_) return;
    disposed_ = true;
    refusing_ = true;
    // Queue closed to callers; the send loop closes the socket once it has drained.
    start = !sending_;
    sending_ = true;
  }
  socket_->AbortAfter(drainTimeout_);
  // When a send is under way, its completion runs SendNext and finds disposed_; only an idle loop
  // has to be started here.
  if (start) socket_->Post([self = shared_from_this()] { self->SendNext(); });
}

void MarkupRelayConnection::OnText(std::string text) {
  if (over_.load()) return;
  try {
    text_(std::move(text));
  } catch (const std::exception& error) {
    End("the connection was lost (" + std::string(error.what()) + ")", 0);
  }
}

void MarkupRelayConnection::OnBinary(std::vector<std::uint8_t> bytes) {
  // Calling an empty std::function throws, and the catch below would then end the connection over
  // an unwanted picture.
  if (over_.load() || !picture_) return;
  try {
    picture_(std::move(bytes));
  } catch (const std::exception& error) {
    End("the connection was lost (" + std::string(error.what()) + ")", 0);
  }
}

void MarkupRelayConnection::OnClosed(std::int32_t code, std::string reason) {
  End(reason.empty() ? "the relay closed the connection" : std::move(reason), code);
}

void MarkupRelayConnection::OnTooLarge() { End("the relay sent a message too large to read", 0); }

void MarkupRelayConnection::OnLost(std::string message) { End("the connection was lost (" + message + ")", 0); }

void MarkupRelayConnection::End(std::string reason, std::int32_t code) {
  if (over_.exchange(true)) return;
  try {
    log_("Markup: " + reason + ".");
    {
      // The lock is released before the callback, so onEnd_ may call Send, which is refused, or
      // Dispose, which returns at ended_.
      MutexLock lock(mutex_);
      refusing_ = true;
      ended_ = true;
      queue_.clear();
      queuedBytes_ = 0;
    }
    socket_->Abort();
    onEnd_(code, reason);
  } catch (...) {
    log_("Markup: reporting the end failed: " + DescribeException(std::current_exception()));
  }
}

}  // namespace pelmorant
