#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "Relay/RelayIds.h"
#include "Relay/RelayOutbox.h"
#include "platform/core/SystemClocks.h"
#include "platform/websocket/WebSocketServer.h"

namespace pelmorant {

struct MarkupRelayOptions {
  // The address of the join links: "<PublicUrl>/join/<code>".
  std::string PublicUrl;
  std::optional<int> Shard;
  // Closing a connection (after what is queued for it) may take this long before it is cut.
  std::chrono::milliseconds CloseLimit{5000};
};

// The relay's rules: sessions in memory, one host and up to 32 guests each, messages routed
// between them. Called on the server's I/O threads: each session's work runs on that session's
// strand, so sessions run in parallel and each one's messages stay in order; what sessions share
// (codes, counts per address) is guarded by one mutex.
class MarkupRelay final : public WebSocketServerHandler {
 public:
  static constexpr std::size_t kMaxText = 262144;
  static constexpr std::size_t kMaxPicture = 8388608;
  static constexpr std::size_t kMaxGuests = 32;
  static constexpr std::size_t kMaxConnectionsPerAddress = 32;
  static constexpr std::size_t kMaxWrongAttempts = 10;  // a minute, from one address

  explicit MarkupRelay(MarkupRelayOptions options);
  ~MarkupRelay() override;

  // Forgets every session and connection: after the server has stopped, before it is destroyed.
  void Release();

  void OnOpen(std::shared_ptr<WebSocket> socket, const std::string& target) override;
  std::optional<WebPage> OnGet(const std::string& target) override;

  struct Peer;
  void OnText(Peer& peer, std::string text);
  void OnBinary(Peer& peer, std::vector<std::uint8_t> bytes);
  void OnGone(Peer& peer);

 private:
  struct Seat;
  struct Session;

  void OpenHost(const std::shared_ptr<Peer>& peer);
  void OpenGuest(const std::shared_ptr<Peer>& peer, const std::string& code);
  void OpenResume(const std::shared_ptr<Peer>& peer, const std::string& sessionId);
  // Runs `work` on the strand of the peer's session; nothing when it has none.
  template <typename Work>
  void InSession(Peer& peer, Work work);
  void TakeSeat(Session& session, const std::shared_ptr<Peer>& peer);
  void SessionText(Session& session, Peer& peer, const std::string& text);
  void SessionGone(Session& session, Peer& peer);
  void HostText(Session& session, const std::string& text);
  void HostPicture(Session& session, std::shared_ptr<const std::string> picture);
  void GuestText(Session& session, Seat& seat, const std::string& text);
  void ResumeText(Session& session, Peer& peer, const std::string& text);
  void SendRoom(Session& session);
  void SendPicture(Seat& seat, std::shared_ptr<const std::string> picture);
  void CloseSeat(Session& session, std::int32_t id, std::int32_t code);
  void EndSession(Session& session);
  // Whether `address` passed the wrong codes or tokens allowed a minute; with mutex_ held.
  bool BlockedLocked(const std::string& address);
  void CountWrong(const std::string& address);
  void Close(Peer& peer, std::int32_t code, std::string reason);

  MarkupRelayOptions options_;
  RelayIds ids_;
  std::mutex mutex_;  // guards the maps below
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  std::map<std::string, std::string> codes_;  // Join Code -> session id
  std::unordered_map<std::string, std::size_t> connections_;  // open connections per address
  std::unordered_map<std::string, std::deque<TickDuration>> wrong_;
};

}  // namespace pelmorant
