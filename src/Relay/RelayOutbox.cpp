/*
 * Sends a connection's messages one after another: Send and Close start the chain when it is idle,
 * and each completed send starts the next one under the same mutex. The closing message goes out
 * when the queue has run empty.
 */
#include "Relay/RelayOutbox.h"

#include <span>
#include <utility>

namespace pelmorant {

struct RelayOutbox::State {
  struct Item {
    WebSocketMessageKind Kind;
    std::shared_ptr<const std::string> Bytes;
  };

  std::shared_ptr<WebSocket> Socket;
  std::mutex Mutex;  // guards the members below
  std::deque<Item> Queue;
  std::size_t QueuedBytes = 0;
  bool Sending = false;
  bool Closing = false;
  std::optional<std::pair<std::int32_t, std::string>> CloseWith;
};

RelayOutbox::RelayOutbox(std::shared_ptr<WebSocket> socket) : state_(std::make_shared<State>()) {
  state_->Socket = std::move(socket);
}

bool RelayOutbox::Send(WebSocketMessageKind kind, std::shared_ptr<const std::string> bytes) {
  std::lock_guard lock(state_->Mutex);
  if (state_->Closing) return false;
  // Counts waiting bytes only; the message being sent has already been subtracted.
  if (state_->QueuedBytes + bytes->size() > kMaxQueuedBytes) {
    state_->Closing = true;
    state_->Queue.clear();
    state_->Socket->Abort();
    return false;
  }
  state_->QueuedBytes += bytes->size();
  state_->Queue.push_back({kind, std::move(bytes)});
  if (!state_->Sending) SendNextLocked(state_);
  return true;
}

bool RelayOutbox::SendText(std::string text) {
  return Send(WebSocketMessageKind::Text, std::make_shared<const std::string>(std::move(text)));
}

void RelayOutbox::Close(std::int32_t code, std::string reason, std::chrono::milliseconds limit) {
  std::lock_guard lock(state_->Mutex);
  // The first close wins, and a stalled or failed connection is not closed again.
  if (state_->Closing) return;
  state_->Closing = true;
  state_->CloseWith.emplace(code, std::move(reason));
  // The limit runs from here, so it includes the time the queued messages take.
  state_->Socket->AbortAfter(limit);
  if (!state_->Sending) SendNextLocked(state_);
}

void RelayOutbox::SendNextLocked(const std::shared_ptr<State>& state) {
  if (state->Queue.empty()) {
    state->Sending = false;
    if (state->CloseWith) {
      auto [code, reason] = std::move(*state->CloseWith);
      state->CloseWith.reset();
      // Stays set, so that nothing is started after the close.
      state->Sending = true;
      state->Socket->Close(code, std::move(reason), [](std::optional<std::string>) {});
    }
    return;
  }
  state->Sending = true;
  State::Item item = std::move(state->Queue.front());
  state->Queue.pop_front();
  state->QueuedBytes -= item.Bytes->size();
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(item.Bytes->data()), item.Bytes->size());
  // The completion holds the state and the bytes, which keeps the span valid until the send ends.
  // It locks Mutex, which is held here, so it must not run inside this call.
  state->Socket->Send(item.Kind, bytes, [state, held = item.Bytes](std::optional<std::string> error) {
    std::lock_guard lock(state->Mutex);
    if (error) {
      state->Closing = true;
      state->Queue.clear();
      return;
    }
    SendNextLocked(state);
  });
}

}  // namespace pelmorant
