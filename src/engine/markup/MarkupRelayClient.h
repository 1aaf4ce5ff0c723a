#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "model/markup/IMarkupRelay.h"
#include "platform/websocket/WebAddress.h"

namespace pelmorant {

class WebSocketClient;

struct MarkupRelayTimeouts {
  // From the start of a connect to the open connection.
  std::chrono::milliseconds Connect{10000};
  // A link that answers nothing for this long (pings go out at half of it) is lost.
  std::chrono::milliseconds Idle{60000};
  // After Dispose, what is still queued is sent for at most this long.
  std::chrono::milliseconds Drain{5000};
  // When the client ends, its connections send what they still hold for at most this long.
  std::chrono::milliseconds Quit{1500};
  // The closing handshake.
  std::chrono::milliseconds Close{2000};
};

// The relay client: opens host and guest connections to the relay over WebSocket (TLS for
// "wss", verified) on one I/O thread of its own, where every callback runs. It must outlive its
// connections; at its end each still sends what it holds and closes as Dispose does, without
// reporting an end.
class MarkupRelayClient final : public IMarkupRelay {
 public:
  using Log = std::function<void(const std::string&)>;

  static constexpr std::size_t kMaxText = 262144;
  static constexpr std::size_t kMaxPicture = 8388608;

  // The relay built into the program.
  static const std::string& BuiltInAddress();

  // The base address from "PELMORANT_MARKUP_RELAY": an absolute http, https, ws or wss address,
  // https and wss as wss, http and ws as ws. The unencrypted ones only for this machine (their
  // pictures and tokens would travel in clear). Anything else is logged and the built-in address
  // is used.
  static WebAddress FromEnvironment(const Log& log);

  // `baseAddress` is a ws or wss address.
  MarkupRelayClient(WebAddress baseAddress, Log log, MarkupRelayTimeouts timeouts = {});
  ~MarkupRelayClient() override;

  const WebAddress& BaseAddress() const { return base_; }

  Task<MarkupConnectionResult> HostAsync(MarkupTextReceived text, MarkupHostEnded ended,
                                         std::stop_token cancel) override;
  Task<MarkupConnectionResult> JoinAsync(std::string joinCode, MarkupTextReceived text, MarkupPictureReceived picture,
                                         MarkupGuestClosed closed, std::stop_token cancel) override;
  Task<MarkupConnectionResult> ResumeAsync(std::string sessionId, MarkupTextReceived text,
                                           MarkupPictureReceived picture, MarkupGuestClosed closed,
                                           std::stop_token cancel) override;

  // URI data-string escaping: every byte of the UTF-8 form other than A-Z, a-z, 0-9, "-", ".",
  // "_" and "~" as "%" and two upper-case hexadecimal digits.
  static std::string Escape(std::string_view text);

 private:
  using Ended = std::function<void(std::int32_t code, const std::string& reason)>;
  // A guest's connection: its end reports the close code only.
  Task<MarkupConnectionResult> GuestAsync(std::string pathAndQuery, MarkupTextReceived text,
                                          MarkupPictureReceived picture, MarkupGuestClosed closed,
                                          std::stop_token cancel);
  Task<MarkupConnectionResult> ConnectAsync(std::string pathAndQuery, MarkupTextReceived text,
                                            MarkupPictureReceived picture, Ended ended, std::stop_token cancel);

  WebAddress base_;
  Log log_;
  MarkupRelayTimeouts timeouts_;
  std::unique_ptr<WebSocketClient> client_;
};

}  // namespace pelmorant
