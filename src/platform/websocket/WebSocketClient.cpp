#include "platform/websocket/WebSocketClient.h"

#include <fmt/format.h>
#include <openssl/ssl.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/Threads.h"
#include "platform/websocket/BeastWebSocket.h"

namespace pelmorant {
// Named, not anonymous: the coroutine frames of the templates below hold these types.
namespace websocket_client {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The connections a client opened, and its end: each connection sends what was handed to it and
// closes, and the I/O stops once all are closed or the end's time-out has passed. I/O thread only.
class ClientConnections {
 public:
  ClientConnections(asio::io_context& io, const WebSocketClientOptions& options)
      : io_(io), options_(options), deadline_(io) {}

  void Add(const std::shared_ptr<QuittingWebSocket>& socket) {
    if (quitting_) {
      Quit(socket);
      return;
    }
    std::erase_if(open_, [](const std::weak_ptr<QuittingWebSocket>& held) { return held.expired(); });
    open_.push_back(socket);
  }

  void QuitAll() {
    quitting_ = true;
    deadline_.expires_after(options_.QuitTimeout);
    deadline_.async_wait([this](boost::system::error_code error) {
      if (!error) io_.stop();
    });
    // Counted as one more until every connection was asked, so that an early close does not stop the rest.
    ++closing_;
    for (const std::weak_ptr<QuittingWebSocket>& held : std::exchange(open_, {})) {
      if (const auto socket = held.lock()) Quit(socket);
    }
    Closed();
  }

 private:
  void Quit(const std::shared_ptr<QuittingWebSocket>& socket) {
    ++closing_;
    socket->Quit(options_.QuitCode, options_.QuitReason, [this] { Closed(); });
  }

  void Closed() {
    if (--closing_ == 0) io_.stop();
  }

  asio::io_context& io_;
  const WebSocketClientOptions& options_;
  asio::steady_timer deadline_;
  std::vector<std::weak_ptr<QuittingWebSocket>> open_;
  bool quitting_ = false;
  std::size_t closing_ = 0;  // connections asked to close at the end and not closed yet
};

// One connect: its deadline, and how to stop it from the deadline or the caller's token.
struct ClientAttempt {
  ClientAttempt(asio::io_context& io, ClientConnections& connections, WebAddress address, WebSocketLimits limits,
                WebSocketTimeouts timeouts, std::function<void(WebSocketConnectResult)> done)
      : Connections(connections),
        Address(std::move(address)),
        Limits(limits),
        Timeouts(timeouts),
        Done(std::move(done)),
        Deadline(io),
        Resolver(io) {}

  // Ends the attempt with `why`: the resolver and the socket (once there is one) are closed,
  // which fails the step in progress.
  void Stop(std::string why) {
    if (StopReason) return;
    StopReason = std::move(why);
    Resolver.cancel();
    if (Socket != nullptr) Socket->close();
  }

  ClientConnections& Connections;
  WebAddress Address;
  WebSocketLimits Limits;
  WebSocketTimeouts Timeouts;
  std::function<void(WebSocketConnectResult)> Done;
  asio::steady_timer Deadline;
  tcp::resolver Resolver;
  beast::tcp_stream* Socket = nullptr;
  std::optional<std::string> StopReason;
};

// The host as the Host header names it: with the port when it is not the scheme's default.
std::string ClientHostHeader(const WebAddress& address) {
  const std::string host = address.Host.find(':') != std::string::npos ? "[" + address.Host + "]" : address.Host;
  const std::uint16_t standard = address.Scheme == "wss" ? 443 : 80;
  return address.Port == standard ? host : fmt::format("{}:{}", host, address.Port);
}

bool ClientIsAddressLiteral(const std::string& host) {
  boost::system::error_code error;
  asio::ip::make_address(host, error);
  return !error;
}

template <typename Stream>
asio::awaitable<std::shared_ptr<WebSocket>> ClientUpgrade(ClientAttempt& attempt, beast::websocket::stream<Stream> ws,
                                                          std::string peer, std::shared_ptr<void> keepAlive) {
  co_await ws.async_handshake(ClientHostHeader(attempt.Address), attempt.Address.PathAndQuery, asio::use_awaitable);
  attempt.Socket = nullptr;
  auto socket =
      std::make_shared<BeastWebSocket<Stream>>(std::move(ws), attempt.Limits, std::move(peer), std::move(keepAlive));
  socket->UseTimeouts(attempt.Timeouts);
  attempt.Connections.Add(socket);
  co_return socket;
}

asio::awaitable<std::shared_ptr<WebSocket>> ClientConnect(asio::io_context& io, ClientAttempt& attempt) {
  const WebAddress& address = attempt.Address;
  const bool secure = address.Scheme == "wss";
  if (!secure && address.Scheme != "ws") throw std::runtime_error("the address is not a ws or wss address");
  const auto endpoints =
      co_await attempt.Resolver.async_resolve(address.Host, std::to_string(address.Port), asio::use_awaitable);
  if (!secure) {
    for (const auto& entry : endpoints) {
      if (!entry.endpoint().address().is_loopback()) {
        throw std::runtime_error(fmt::format(
            "{} is not on this machine, and an unencrypted address may only reach this machine", address.Host));
      }
    }
  }
  if (!secure) {
    beast::websocket::stream<beast::tcp_stream> ws(io);
    attempt.Socket = &beast::get_lowest_layer(ws);
    const auto endpoint = co_await beast::get_lowest_layer(ws).async_connect(endpoints, asio::use_awaitable);
    co_return co_await ClientUpgrade(attempt, std::move(ws), endpoint.address().to_string(), nullptr);
  }
  auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  // The system's authorities; OpenSSL reads SSL_CERT_FILE and SSL_CERT_DIR in their place.
  context->set_default_verify_paths();
  beast::websocket::stream<TlsStream> ws(io, *context);
  attempt.Socket = &beast::get_lowest_layer(ws);
  ws.next_layer().set_verify_mode(asio::ssl::verify_peer);
  ws.next_layer().set_verify_callback(asio::ssl::host_name_verification(address.Host));
  if (!ClientIsAddressLiteral(address.Host) &&
      SSL_set_tlsext_host_name(ws.next_layer().native_handle(), address.Host.c_str()) != 1) {
    throw std::runtime_error("the server name could not be set");
  }
  const auto endpoint = co_await beast::get_lowest_layer(ws).async_connect(endpoints, asio::use_awaitable);
  co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
  co_return co_await ClientUpgrade(attempt, std::move(ws), endpoint.address().to_string(), context);
}

std::string ClientFailureText(const boost::system::system_error& error) {
  // OpenSSL's verification failures say what was wrong with the certificate.
  std::string text = error.code().message();
  if (error.code().category() == asio::error::get_ssl_category()) {
    const std::string what = error.what();
    if (!what.empty()) text = what;
  }
  return text;
}

asio::awaitable<void> RunClientAttempt(asio::io_context& io, std::shared_ptr<ClientAttempt> attempt) {
  WebSocketConnectResult result;
  try {
    result = co_await ClientConnect(io, *attempt);
  } catch (const boost::system::system_error& error) {
    result = ClientFailureText(error);
  } catch (const std::exception& error) {
    result = std::string(error.what());
  }
  attempt->Socket = nullptr;
  attempt->Deadline.cancel();
  if (attempt->StopReason) result = *attempt->StopReason;
  attempt->Done(std::move(result));
}

}  // namespace websocket_client

namespace asio = boost::asio;
using websocket_client::ClientAttempt;
using websocket_client::ClientConnections;
using websocket_client::RunClientAttempt;

struct WebSocketClient::Impl {
  explicit Impl(WebSocketClientOptions options) : Options(std::move(options)) {}

  const WebSocketClientOptions Options;
  asio::io_context Io{1};
  asio::executor_work_guard<asio::io_context::executor_type> Work = asio::make_work_guard(Io);
  ClientConnections Connections{Io, Options};
  std::thread Thread;
};

WebSocketClient::WebSocketClient(WebSocketClientOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->Thread = std::thread([io = &impl_->Io] {
    NameCurrentThread("WebSocket I/O");
    io->run();
  });
}

WebSocketClient::~WebSocketClient() {
  asio::post(impl_->Io, [connections = &impl_->Connections] { connections->QuitAll(); });
  impl_->Work.reset();
  impl_->Thread.join();
}

void WebSocketClient::Connect(const WebAddress& address, WebSocketLimits limits, std::stop_token cancel,
                              std::function<void(WebSocketConnectResult)> done) {
  auto attempt = std::make_shared<ClientAttempt>(impl_->Io, impl_->Connections, address, limits,
                                                 impl_->Options.Timeouts, std::move(done));
  asio::post(impl_->Io, [this, attempt, cancel = std::move(cancel)] {
    const auto timeout = impl_->Options.ConnectTimeout;
    attempt->Deadline.expires_after(timeout);
    attempt->Deadline.async_wait([attempt, timeout](boost::system::error_code error) {
      if (!error) attempt->Stop(fmt::format("no answer within {} ms", timeout.count()));
    });
    if (cancel.stop_possible()) {
      // The callback lives as long as the attempt's state; it only posts, so it never runs the
      // attempt on the caller's thread.
      auto onStop = std::make_shared<std::optional<std::stop_callback<std::function<void()>>>>();
      onStop->emplace(cancel, [io = &impl_->Io, attempt] {
        asio::post(*io, [attempt] { attempt->Stop("the connect was cancelled"); });
      });
      auto finish = std::move(attempt->Done);
      attempt->Done = [onStop, finish = std::move(finish)](WebSocketConnectResult result) {
        onStop->reset();
        finish(std::move(result));
      };
    }
    asio::co_spawn(impl_->Io, RunClientAttempt(impl_->Io, attempt), asio::detached);
  });
}

}  // namespace pelmorant
