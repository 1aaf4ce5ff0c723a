#include "engine/markup/MarkupRelayClient.h"

#include <coroutine>
#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/markup/MarkupRelayConnection.h"
#include "platform/websocket/WebSocketClient.h"

namespace pelmorant {
// Named, not anonymous: the connect coroutine's frame holds the awaiter.
namespace markup_relay {

bool MarkupIsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

// Waits for one connect of the client, resuming on its I/O thread.
struct MarkupConnectAwaiter {
  WebSocketClient& Client;
  const WebAddress& Address;
  WebSocketLimits Limits;
  std::stop_token Cancel;
  std::optional<WebSocketConnectResult> Outcome;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    Client.Connect(Address, Limits, Cancel, [this, handle](WebSocketConnectResult result) {
      Outcome.emplace(std::move(result));
      handle.resume();
    });
  }
  WebSocketConnectResult await_resume() { return std::move(*Outcome); }
};

}  // namespace markup_relay

using markup_relay::MarkupConnectAwaiter;
using markup_relay::MarkupIsBlank;

const std::string& MarkupRelayClient::BuiltInAddress() {
  static const std::string address = PELMORANT_MARKUP_RELAY_ADDRESS;
  return address;
}

WebAddress MarkupRelayClient::FromEnvironment(const Log& log) {
  const WebAddress builtIn = *WebAddress::Parse(BuiltInAddress());
  WebAddress address = builtIn;
  const char* value = std::getenv("PELMORANT_MARKUP_RELAY");
  if (value != nullptr && !MarkupIsBlank(value)) {
    const std::optional<WebAddress> parsed = WebAddress::Parse(value);
    const bool known = parsed && (parsed->Scheme == "http" || parsed->Scheme == "https" || parsed->Scheme == "ws" ||
                                  parsed->Scheme == "wss");
    const bool clear = known && (parsed->Scheme == "http" || parsed->Scheme == "ws");
    if (!known) {
      log("Markup: PELMORANT_MARKUP_RELAY \"" + std::string(value) + "\" is not an http(s) or ws(s) address; using " +
          BuiltInAddress() + ".");
    } else if (clear && !IsLoopbackHost(parsed->Host)) {
      log("Markup: PELMORANT_MARKUP_RELAY \"" + std::string(value) +
          "\" is unencrypted and not on this machine, so pictures and tokens would travel in clear; using " +
          BuiltInAddress() + ".");
    } else {
      address = *parsed;
    }
  }
  address.Scheme = address.Scheme == "https" || address.Scheme == "wss" ? "wss" : "ws";
  return address;
}

MarkupRelayClient::MarkupRelayClient(WebAddress baseAddress, Log log, MarkupRelayTimeouts timeouts)
    : base_(std::move(baseAddress)),
      log_(std::move(log)),
      timeouts_(timeouts),
      client_(std::make_unique<WebSocketClient>(
          WebSocketClientOptions{.ConnectTimeout = timeouts.Connect,
                                 .Timeouts = {.Close = timeouts.Close, .Idle = timeouts.Idle},
                                 .QuitCode = MarkupRelayConnection::kStoppedCode,
                                 .QuitReason = MarkupRelayConnection::kStoppedReason,
                                 .QuitTimeout = timeouts.Quit})) {}

MarkupRelayClient::~MarkupRelayClient() = default;

std::string MarkupRelayClient::Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '.' || byte == '_' || byte == '~') {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

Task<MarkupConnectionResult> MarkupRelayClient::HostAsync(MarkupTextReceived text, MarkupHostEnded ended,
                                                          std::stop_token cancel) {
  return ConnectAsync(
      "/ws/host", std::move(text), nullptr,
      [ended = std::move(ended)](std::int32_t, const std::string& reason) { ended(reason); }, std::move(cancel));
}

Task<MarkupConnectionResult> MarkupRelayClient::JoinAsync(std::string joinCode, MarkupTextReceived text,
                                                          MarkupPictureReceived picture, MarkupGuestClosed closed,
                                                          std::stop_token cancel) {
  return GuestAsync("/ws/guest?code=" + Escape(joinCode), std::move(text), std::move(picture), std::move(closed),
                    std::move(cancel));
}

Task<MarkupConnectionResult> MarkupRelayClient::ResumeAsync(std::string sessionId, MarkupTextReceived text,
                                                            MarkupPictureReceived picture, MarkupGuestClosed closed,
                                                            std::stop_token cancel) {
  return GuestAsync("/ws/guest?session=" + Escape(sessionId), std::move(text), std::move(picture), std::move(closed),
                    std::move(cancel));
}

Task<MarkupConnectionResult> MarkupRelayClient::GuestAsync(std::string pathAndQuery, MarkupTextReceived text,
                                                           MarkupPictureReceived picture, MarkupGuestClosed closed,
                                                           std::stop_token cancel) {
  return ConnectAsync(
      std::move(pathAndQuery), std::move(text), std::move(picture),
      [closed = std::move(closed)](std::int32_t code, const std::string&) { closed(code); }, std::move(cancel));
}

Task<MarkupConnectionResult> MarkupRelayClient::ConnectAsync(std::string pathAndQuery, MarkupTextReceived text,
                                                             MarkupPictureReceived picture, Ended ended,
                                                             std::stop_token cancel) {
  WebAddress address = base_;
  address.PathAndQuery = std::move(pathAndQuery);
  const WebSocketLimits limits{.MaxText = kMaxText, .MaxBinary = picture ? kMaxPicture : kMaxText};
  // A named awaiter: g++ 12 may destroy a temporary of a co_await expression twice.
  MarkupConnectAwaiter connect{*client_, address, limits, std::move(cancel), {}};
  WebSocketConnectResult outcome = co_await connect;
  if (auto* failure = std::get_if<std::string>(&outcome)) {
    log_("Markup: could not reach the relay at " + base_.Text() + ": " + *failure);
    co_return MarkupConnectionResult::Fail("Could not reach the relay at " + base_.Text() + " (" + *failure + ").");
  }
  auto connection =
      MarkupRelayConnection::Open(std::get<std::shared_ptr<WebSocket>>(std::move(outcome)), std::move(text),
                                  std::move(picture), std::move(ended), log_, timeouts_.Drain);
  co_return MarkupConnectionResult::Success(std::move(connection));
}

}  // namespace pelmorant
