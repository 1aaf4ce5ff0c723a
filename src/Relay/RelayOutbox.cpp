#include "Relay/RelayOutbox.h"

#include <span>
#include <utility>

namespace pelmorant {

bool RelayOutbox::Send(WebSocketMessageKind kind, std::shared_ptr<const std::string> bytes) {
  if (closing_) return false;
  if (queuedBytes_ + bytes->size() > kMaxQueuedBytes) {
    closing_ = true;
    queue_.clear();
    socket_->Abort();
    return false;
  }
  queuedBytes_ += bytes->size();
  queue_.push_back({kind, std::move(bytes)});
  if (!sending_) SendNext();
  return true;
}

bool RelayOutbox::SendText(std::string text) {
  return Send(WebSocketMessageKind::Text, std::make_shared<const std::string>(std::move(text)));
}

void RelayOutbox::Close(std::int32_t code, std::string reason, std::chrono::milliseconds limit) {
  if (closing_) return;
  closing_ = true;
  close_.emplace(code, std::move(reason));
  socket_->AbortAfter(limit);
  if (!sending_) SendNext();
}

void RelayOutbox::SendNext() {
  if (queue_.empty()) {
    sending_ = false;
    if (close_) {
      auto [code, reason] = std::move(*close_);
      close_.reset();
      sending_ = true;
      socket_->Close(code, std::move(reason), [](std::optional<std::string>) {});
    }
    return;
  }
  sending_ = true;
  Item item = std::move(queue_.front());
  queue_.pop_front();
  queuedBytes_ -= item.Bytes->size();
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(item.Bytes->data()), item.Bytes->size());
  socket_->Send(item.Kind, bytes,
                [weak = std::weak_ptr<RelayOutbox*>(self_), held = item.Bytes](std::optional<std::string> error) {
                  const auto self = weak.lock();
                  if (!self) return;
                  if (error) {
                    (*self)->closing_ = true;
                    (*self)->queue_.clear();
                    return;
                  }
                  (*self)->SendNext();
                });
}

}  // namespace pelmorant
