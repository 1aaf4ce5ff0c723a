#include "platform/websocket/WebSocketServer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "platform/core/PlatformError.h"
#include "platform/core/Threads.h"
#include "platform/websocket/BeastWebSocket.h"
#include "platform/websocket/ProxyHeader.h"

namespace pelmorant {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

}  // namespace

struct WebSocketServer::Impl {
  Impl(WebSocketServerOptions options, WebSocketServerHandler& handler)
      : Options(std::move(options)),
        Handler(handler),
        Io(static_cast<int>(std::max(1u, Options.Threads))),
        Accepting(asio::make_strand(Io)),
        Acceptor(Accepting) {}

  asio::awaitable<void> Accept() {
    for (;;) {
      // Each connection on a strand of its own: its work runs one piece at a time.
      auto [error, socket] = co_await Acceptor.async_accept(asio::make_strand(Io), asio::as_tuple(asio::use_awaitable));
      if (error == asio::error::operation_aborted) co_return;
      if (error) continue;
      const auto executor = socket.get_executor();
      asio::co_spawn(executor, Serve(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> Serve(tcp::socket socket) {
    try {
      beast::tcp_stream stream(std::move(socket));
      stream.expires_after(Options.HandshakeTimeout);
      std::string peer = stream.socket().remote_endpoint().address().to_string();
      if (Options.TrustedProxy && *Options.TrustedProxy == peer) {
        std::vector<std::uint8_t> header(ProxyHeader::kFixedSize);
        co_await asio::async_read(stream, asio::buffer(header), asio::use_awaitable);
        const auto length = ProxyHeader::BlockLength(
            std::span<const std::uint8_t, ProxyHeader::kFixedSize>(header.data(), ProxyHeader::kFixedSize));
        if (!length) co_return;
        header.resize(ProxyHeader::kFixedSize + *length);
        co_await asio::async_read(stream, asio::buffer(header.data() + ProxyHeader::kFixedSize, *length),
                                  asio::use_awaitable);
        const auto source = ProxyHeader::SourceAddress(header);
        if (!source) co_return;
        if (!source->empty()) peer = *source;
      }
      if (Tls) {
        beast::ssl_stream<beast::tcp_stream> tls(std::move(stream), *Tls);
        co_await tls.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        co_await Answer(std::move(tls), std::move(peer));
      } else {
        co_await Answer(std::move(stream), std::move(peer));
      }
    } catch (const boost::system::system_error&) {
      // A client that broke off or timed out during the handshake is simply gone.
    }
  }

  template <typename Stream>
  asio::awaitable<void> Answer(Stream stream, std::string peer) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    co_await http::async_read(stream, buffer, request, asio::use_awaitable);
    const std::string target(request.target());
    if (beast::websocket::is_upgrade(request)) {
      beast::get_lowest_layer(stream).expires_never();
      beast::websocket::stream<Stream> ws(std::move(stream));
      ws.read_message_max(std::max(Options.Limits.MaxText, Options.Limits.MaxBinary));
      co_await ws.async_accept(request, asio::use_awaitable);
      auto socket = std::make_shared<BeastWebSocket<Stream>>(std::move(ws), Options.Limits, std::move(peer));
      socket->UseTimeouts(Options.Timeouts);
      Handler.OnOpen(std::move(socket), target);
      co_return;
    }
    const auto page = request.method() == http::verb::get ? Handler.OnGet(target) : std::nullopt;
    http::response<http::string_body> response(page ? http::status::ok : http::status::not_found, request.version());
    response.set(http::field::content_type, page ? page->ContentType : "text/plain; charset=utf-8");
    response.body() = page ? page->Body : "Not Found\n";
    response.keep_alive(false);
    response.prepare_payload();
    co_await http::async_write(stream, response, asio::use_awaitable);
  }

  WebSocketServerOptions Options;
  WebSocketServerHandler& Handler;
  asio::io_context Io;
  asio::strand<asio::io_context::executor_type> Accepting;  // the acceptor's
  std::optional<asio::ssl::context> Tls;
  tcp::acceptor Acceptor;
  std::uint16_t Port = 0;
  std::vector<std::thread> Threads;
};

WebSocketServer::WebSocketServer(WebSocketServerOptions options, WebSocketServerHandler& handler)
    : impl_(std::make_unique<Impl>(std::move(options), handler)) {
  auto& impl = *impl_;
  try {
    if (impl.Options.TlsCertificate && impl.Options.TlsKey) {
      impl.Tls.emplace(asio::ssl::context::tls_server);
      impl.Tls->use_certificate_chain_file(impl.Options.TlsCertificate->string());
      impl.Tls->use_private_key_file(impl.Options.TlsKey->string(), asio::ssl::context::pem);
    }
    const tcp::endpoint endpoint(asio::ip::make_address(impl.Options.ListenAddress), impl.Options.Port);
    impl.Acceptor.open(endpoint.protocol());
    impl.Acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl.Acceptor.bind(endpoint);
    impl.Acceptor.listen();
    impl.Port = impl.Acceptor.local_endpoint().port();
  } catch (const boost::system::system_error& error) {
    throw PlatformError("listen on " + impl.Options.ListenAddress, error.code().value(), error.what());
  }
  asio::co_spawn(impl.Accepting, impl.Accept(), asio::detached);
  for (unsigned i = 0; i < std::max(1u, impl.Options.Threads); ++i) {
    impl.Threads.emplace_back([io = &impl.Io] {
      NameCurrentThread("WebSocket server");
      io->run();
    });
  }
}

WebSocketServer::~WebSocketServer() { Stop(); }

std::uint16_t WebSocketServer::Port() const { return impl_->Port; }

void WebSocketServer::Stop() {
  if (impl_->Threads.empty()) return;
  asio::post(impl_->Accepting, [impl = impl_.get()] {
    boost::system::error_code ignored;
    impl->Acceptor.close(ignored);
    impl->Io.stop();
  });
  for (auto& thread : impl_->Threads) thread.join();
  impl_->Threads.clear();
}

}  // namespace pelmorant
