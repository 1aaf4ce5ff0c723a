#pragma once

// The connection shared by the client and the server: Beast's WebSocket stream over plain TCP or
// TLS. Included only by this folder's sources: Beast is heavy to compile.

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/websocket/WebSocket.h"

namespace pelmorant {

// The bytes read at a time: fragments are gathered until the end of the message.
inline constexpr std::size_t kWebSocketReadChunk = 16384;

// What a client does with the connections it opened when it ends.
class QuittingWebSocket {
 public:
  // On the I/O thread. Once every Send and Close handed over has finished (a Send started from
  // another's `done` counts as handed over), sends the close frame with `code` and `reason`,
  // unless a close is already under way, and calls `closed` once the socket is closed. The
  // events are told nothing more.
  virtual void Quit(std::int32_t code, std::string reason, std::function<void()> closed) = 0;

 protected:
  ~QuittingWebSocket() = default;
};

template <typename Stream>
class BeastWebSocket final : public WebSocket,
                             public QuittingWebSocket,
                             public std::enable_shared_from_this<BeastWebSocket<Stream>> {
 public:
  // `keepAlive` holds what the stream needs beyond itself (its TLS context).
  BeastWebSocket(boost::beast::websocket::stream<Stream> stream, WebSocketLimits limits, std::string peer,
                 std::shared_ptr<void> keepAlive = nullptr)
      : keepAlive_(std::move(keepAlive)),
        ws_(std::move(stream)),
        timer_(ws_.get_executor()),
        limits_(limits),
        peer_(std::move(peer)) {
    ws_.read_message_max(std::max(limits_.MaxText, limits_.MaxBinary));
  }

  // Beast's closing-handshake and idle time-outs, with pings at half the idle time.
  void UseTimeouts(const WebSocketTimeouts& timeouts) {
    boost::beast::websocket::stream_base::timeout options{};
    options.handshake_timeout = timeouts.Close;
    options.idle_timeout = timeouts.Idle;
    options.keep_alive_pings = true;
    ws_.set_option(options);
  }

  boost::beast::websocket::stream<Stream>& Stream_() { return ws_; }

  void Start(std::shared_ptr<WebSocketEvents> events) override {
    Post([self = this->shared_from_this(), events = std::move(events)]() mutable {
      if (!self->aborted_ && !self->quitting_) self->ReadSome(std::move(events));
    });
  }

  void Send(WebSocketMessageKind kind, std::span<const std::uint8_t> bytes, WebSocketDone done) override {
    ++handedOver_;
    Post([self = this->shared_from_this(), kind, bytes, done = std::move(done)]() mutable {
      self->ws_.binary(kind == WebSocketMessageKind::Binary);
      self->ws_.async_write(boost::asio::buffer(bytes.data(), bytes.size()),
                            [self, done = std::move(done)](boost::beast::error_code error, std::size_t) {
                              self->Finish(done, Outcome(error));
                            });
    });
  }

  void Close(std::int32_t code, std::string reason, WebSocketDone done) override {
    ++handedOver_;
    Post([self = this->shared_from_this(), code, reason = std::move(reason), done = std::move(done)]() mutable {
      if (self->closing_) {
        self->Finish(done, std::string("the connection is already closing"));
        return;
      }
      self->CloseHandshake(code, reason, [self, done = std::move(done)](std::optional<std::string> error) {
        self->Finish(done, std::move(error));
      });
    });
  }

  void Quit(std::int32_t code, std::string reason, std::function<void()> closed) override {
    quitting_ = true;
    if (aborted_) {
      closed();
      return;
    }
    quitCode_ = code;
    quitReason_ = std::move(reason);
    onQuitClosed_ = std::move(closed);
    CloseIfQuitting();
  }

  void Abort() override {
    Post([self = this->shared_from_this()] { self->CloseSocket(); });
  }

  void AbortAfter(std::chrono::milliseconds delay) override {
    Post([self = this->shared_from_this(), delay] {
      self->timer_.expires_after(delay);
      self->timer_.async_wait([self](boost::beast::error_code error) {
        if (!error) self->CloseSocket();
      });
    });
  }

  void Post(std::function<void()> work) override { boost::asio::post(ws_.get_executor(), std::move(work)); }

  const std::string& PeerAddress() const override { return peer_; }

 private:
  static std::optional<std::string> Outcome(const boost::beast::error_code& error) {
    if (!error) return std::nullopt;
    return error.message();
  }

  void CloseSocket() {
    aborted_ = true;
    timer_.cancel();
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::socket_base::shutdown_both, ignored);
    boost::beast::get_lowest_layer(ws_).close();
    if (const auto closed = std::exchange(onQuitClosed_, nullptr)) closed();
  }

  // The closing handshake, then the socket closed; `done` gets the handshake's outcome.
  void CloseHandshake(std::int32_t code, const std::string& reason, WebSocketDone done) {
    closing_ = true;
    boost::beast::websocket::close_reason why(static_cast<boost::beast::websocket::close_code>(code), reason);
    ws_.async_close(why, [self = this->shared_from_this(), done = std::move(done)](boost::beast::error_code error) {
      self->CloseSocket();
      done(Outcome(error));
    });
  }

  // Tells the caller of a Send or Close its outcome; the quit waits for the last of them.
  void Finish(const WebSocketDone& done, std::optional<std::string> outcome) {
    done(std::move(outcome));
    --handedOver_;
    CloseIfQuitting();
  }

  void CloseIfQuitting() {
    if (!quitting_ || aborted_ || closing_ || handedOver_.load() > 0) return;
    CloseHandshake(quitCode_, quitReason_, [](std::optional<std::string>) {});
  }

  // The pending read holds the events, the connection only a weak reference: whoever owns the
  // events may own the connection too without a cycle.
  void ReadSome(std::shared_ptr<WebSocketEvents> events) {
    ws_.async_read_some(message_.prepare(kWebSocketReadChunk),
                        [self = this->shared_from_this(), events = std::move(events)](boost::beast::error_code error,
                                                                                      std::size_t count) mutable {
                          self->OnRead(error, count, std::move(events));
                        });
  }

  void OnRead(boost::beast::error_code error, std::size_t count, std::shared_ptr<WebSocketEvents> events) {
    if (quitting_) {
      // The closing handshake reads on by itself.
      if (error) CloseSocket();
      return;
    }
    if (error == boost::beast::websocket::error::closed) {
      const auto& reason = ws_.reason();
      events->OnClosed(static_cast<std::int32_t>(reason.code), std::string(reason.reason.data(), reason.reason.size()));
      return;
    }
    if (error == boost::beast::websocket::error::message_too_big) {
      CloseSocket();
      events->OnTooLarge();
      return;
    }
    if (error) {
      CloseSocket();
      events->OnLost(error.message());
      return;
    }
    message_.commit(count);
    const bool binary = ws_.got_binary();
    if (message_.size() > (binary ? limits_.MaxBinary : limits_.MaxText)) {
      CloseSocket();
      events->OnTooLarge();
      return;
    }
    if (ws_.is_message_done()) {
      const auto* data = static_cast<const char*>(message_.cdata().data());
      if (binary) {
        events->OnBinary(std::vector<std::uint8_t>(data, data + message_.size()));
      } else {
        events->OnText(std::string(data, message_.size()));
      }
      message_.clear();
    }
    ReadSome(std::move(events));
  }

  std::shared_ptr<void> keepAlive_;
  boost::beast::websocket::stream<Stream> ws_;
  boost::asio::steady_timer timer_;
  WebSocketLimits limits_;
  std::string peer_;
  boost::beast::flat_buffer message_;
  bool aborted_ = false;
  bool closing_ = false;  // the closing handshake has begun
  // Sends and Closes called and not finished: called from any thread, finished on the I/O thread.
  std::atomic<int> handedOver_{0};
  // The client's end: the close to send once nothing is handed over, and whom to tell when closed.
  bool quitting_ = false;
  std::int32_t quitCode_ = 0;
  std::string quitReason_;
  std::function<void()> onQuitClosed_;
};

}  // namespace pelmorant
