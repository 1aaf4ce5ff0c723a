#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <variant>

#include "platform/websocket/WebAddress.h"
#include "platform/websocket/WebSocket.h"

namespace pelmorant {

struct WebSocketClientOptions {
  // From the start of the connect to the end of the upgrade: resolving, TCP, TLS and HTTP.
  std::chrono::milliseconds ConnectTimeout{10000};
  WebSocketTimeouts Timeouts;
  // At the client's end each open connection still sends what was handed to it, then closes with
  // this code and reason. Whatever is open after QuitTimeout is cut off, so a dead peer never
  // holds the end up for longer.
  std::int32_t QuitCode = 1001;
  std::string QuitReason;
  std::chrono::milliseconds QuitTimeout{1500};
};

// An open connection (not reading yet: Start it), or the failure's message.
using WebSocketConnectResult = std::variant<std::shared_ptr<WebSocket>, std::string>;

// Opens WebSocket connections ("ws" and "wss") on one I/O thread that the client owns; every
// connection's work and callbacks run there. "wss" verifies the server's certificate against the
// system's authorities (or SSL_CERT_FILE) and its name. "ws" carries everything in clear, so it
// connects only to addresses of this machine. The client must outlive its connections; its
// destruction ends them (see WebSocketClientOptions), and they tell their events nothing more.
class WebSocketClient {
 public:
  explicit WebSocketClient(WebSocketClientOptions options = {});
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // Connects to `address` (a "ws" or "wss" address) and calls `done` once on the I/O thread.
  // A stop request through `cancel` or the connect time-out ends the attempt as a failure.
  void Connect(const WebAddress& address, WebSocketLimits limits, std::stop_token cancel,
               std::function<void(WebSocketConnectResult)> done);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelmorant
