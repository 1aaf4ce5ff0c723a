#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/websocket/WebSocket.h"

namespace pelmorant {

// A page answered to a plain GET.
struct WebPage {
  std::string ContentType = "text/html; charset=utf-8";
  std::string Body;
};

// What a server does with its clients, called on its I/O threads: several connections at once,
// each connection's calls one at a time.
class WebSocketServerHandler {
 public:
  virtual ~WebSocketServerHandler() = default;
  // A client upgraded to a WebSocket at `target` (path and query): the handler keeps the socket
  // and Starts it, or closes it.
  virtual void OnOpen(std::shared_ptr<WebSocket> socket, const std::string& target) = 0;
  // A plain GET of `target`: the page, or none for "404 Not Found".
  virtual std::optional<WebPage> OnGet(const std::string& target) = 0;
};

struct WebSocketServerOptions {
  std::string ListenAddress = "127.0.0.1";
  std::uint16_t Port = 0;  // 0: a free port, read back through Port()
  // TLS from these PEM files when both are given; else plain TCP.
  std::optional<std::filesystem::path> TlsCertificate;
  std::optional<std::filesystem::path> TlsKey;
  // The address of a load balancer whose connections begin with a PROXY protocol v2 header;
  // the client address it carries becomes the socket's PeerAddress. Others send no header.
  std::optional<std::string> TrustedProxy;
  WebSocketLimits Limits;
  WebSocketTimeouts Timeouts;
  // From the accept to the end of the upgrade (the proxy header, TLS and HTTP).
  std::chrono::milliseconds HandshakeTimeout{10000};
  // The I/O threads; each connection runs on one of them at a time.
  unsigned Threads = 1;
};

// A WebSocket and small HTTP server on I/O threads that it owns. Throws PlatformError when it
// cannot listen.
class WebSocketServer {
 public:
  WebSocketServer(WebSocketServerOptions options, WebSocketServerHandler& handler);
  ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  std::uint16_t Port() const;
  // Stops accepting and ends the I/O threads; the handler is not called afterwards. The sockets the
  // handler keeps must be released after this and before the server is destroyed.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelmorant
