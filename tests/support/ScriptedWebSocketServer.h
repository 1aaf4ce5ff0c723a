#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/websocket/WebSocketServer.h"

namespace pelmorant::testing {

// A WebSocket server on 127.0.0.1 that a test scripts: it records each connection's target and
// what the client sends, and sends and closes when the test says so. Every wait is for a condition
// (with a generous bound so that a fault fails instead of hanging).
class ScriptedWebSocketServer final : public WebSocketServerHandler {
 public:
  struct Message {
    bool Binary = false;
    std::string Bytes;
  };

  // `reading` false: the server never reads from its connections (a stalled peer).
  explicit ScriptedWebSocketServer(WebSocketServerOptions options = {}, bool reading = true)
      : reading_(reading), server_(std::move(options), *this) {}
  ~ScriptedWebSocketServer() override {
    server_.Stop();
    std::lock_guard lock(state_->Mutex);
    state_->Peers.clear();
  }

  std::uint16_t Port() const { return server_.Port(); }
  std::string Address(const std::string& scheme = "ws", const std::string& host = "127.0.0.1") const {
    return scheme + "://" + host + ":" + std::to_string(Port());
  }

  // The target (path and query) of connection `index` once it has opened.
  std::string WaitForConnection(std::size_t index = 0) {
    std::unique_lock lock(state_->Mutex);
    Wait(lock, [&] { return state_->Peers.size() > index; });
    return state_->Peers.at(index)->Target;
  }

  // The first `count` messages the client sent on connection `index`.
  std::vector<Message> WaitForMessages(std::size_t index, std::size_t count) {
    std::unique_lock lock(state_->Mutex);
    Wait(lock, [&] { return state_->Peers.size() > index && state_->Peers[index]->Received.size() >= count; });
    return state_->Peers[index]->Received;
  }

  // The close frame the client sent on connection `index`: code and reason.
  std::pair<std::int32_t, std::string> WaitForClose(std::size_t index = 0) {
    std::unique_lock lock(state_->Mutex);
    Wait(lock, [&] { return state_->Peers.size() > index && state_->Peers[index]->Closed.has_value(); });
    return *state_->Peers[index]->Closed;
  }

  // Waits until connection `index` has ended in any way (closed by the client, lost).
  void WaitForEnd(std::size_t index = 0) {
    std::unique_lock lock(state_->Mutex);
    Wait(lock, [&] { return state_->Peers.size() > index && state_->Peers[index]->Ended; });
  }

  void SendText(std::size_t index, const std::string& text) { Send(index, WebSocketMessageKind::Text, text); }
  void SendBinary(std::size_t index, const std::string& bytes) { Send(index, WebSocketMessageKind::Binary, bytes); }

  // Sends the close frame and waits for the handshake's end.
  void Close(std::size_t index, std::int32_t code, const std::string& reason) {
    Await(index, [&](WebSocket& socket, WebSocketDone done) { socket.Close(code, reason, std::move(done)); });
  }

  void OnOpen(std::shared_ptr<WebSocket> socket, const std::string& target) override {
    auto peer = std::make_shared<Peer>(state_, socket, target);
    {
      std::lock_guard lock(state_->Mutex);
      state_->Peers.push_back(peer);
    }
    state_->Changed.notify_all();
    if (reading_) socket->Start(peer);
  }
  std::optional<WebPage> OnGet(const std::string&) override { return std::nullopt; }

 private:
  struct Peer;
  struct State {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::shared_ptr<Peer>> Peers;
  };

  struct Peer final : WebSocketEvents {
    Peer(std::shared_ptr<State> state, std::shared_ptr<WebSocket> socket, std::string target)
        : State_(std::move(state)), Socket(std::move(socket)), Target(std::move(target)) {}
    void OnText(std::string text) override { Record(Message{false, std::move(text)}); }
    void OnBinary(std::vector<std::uint8_t> bytes) override {
      Record(Message{true, std::string(bytes.begin(), bytes.end())});
    }
    void OnClosed(std::int32_t code, std::string reason) override {
      Update([&] {
        Closed.emplace(code, std::move(reason));
        Ended = true;
      });
    }
    void OnTooLarge() override {
      Update([&] { Ended = true; });
    }
    void OnLost(std::string) override {
      Update([&] { Ended = true; });
    }
    void Record(Message message) {
      Update([&] { Received.push_back(std::move(message)); });
    }
    template <typename Change>
    void Update(Change change) {
      {
        std::lock_guard lock(State_->Mutex);
        change();
      }
      State_->Changed.notify_all();
    }

    std::shared_ptr<State> State_;
    std::shared_ptr<WebSocket> Socket;
    std::string Target;
    std::vector<Message> Received;
    std::optional<std::pair<std::int32_t, std::string>> Closed;
    bool Ended = false;
  };

  // A wait in vain throws, so that the test stops there instead of reading a connection or a
  // close frame that never came.
  template <typename Predicate>
  static void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Predicate predicate) {
    if (!changed.wait_for(lock, std::chrono::seconds(60), predicate))
      throw std::runtime_error("the scripted server waited 60 s in vain");
  }

  template <typename Predicate>
  void Wait(std::unique_lock<std::mutex>& lock, Predicate predicate) {
    Wait(state_->Changed, lock, predicate);
  }

  void Send(std::size_t index, WebSocketMessageKind kind, const std::string& bytes) {
    Await(index, [&](WebSocket& socket, WebSocketDone done) {
      socket.Send(kind, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), std::move(done));
    });
  }

  // Starts one operation on connection `index` and waits for its end.
  template <typename Operation>
  void Await(std::size_t index, Operation operation) {
    std::shared_ptr<WebSocket> socket;
    {
      std::unique_lock lock(state_->Mutex);
      Wait(lock, [&] { return state_->Peers.size() > index; });
      socket = state_->Peers[index]->Socket;
    }
    auto finished = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto done = std::make_shared<bool>(false);
    operation(*socket, [finished, done](std::optional<std::string>) {
      {
        std::lock_guard lock(finished->first);
        *done = true;
      }
      finished->second.notify_all();
    });
    std::unique_lock lock(finished->first);
    Wait(finished->second, lock, [&] { return *done; });
  }

  bool reading_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  WebSocketServer server_;
};

}  // namespace pelmorant::testing
