#include "Relay/MarkupRelay.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Relay/RelayMessages.h"
#include "Relay/RelayStrand.h"
#include "model/markup/JoinCode.h"
#include "model/markup/MarkupCloseCodes.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant {
namespace {

constexpr TickDuration kRelayWrongWindow = std::chrono::minutes(1);

// The kinds a guest may send; "join" only once, the others once admitted.
const std::set<std::string, std::less<>>& RelayGuestKinds() {
  static const std::set<std::string, std::less<>> kinds{"join", "got", "down", "pts", "up", "ptr",
                                                        "wave", "text", "clear", "color"};
  return kinds;
}

std::int32_t RelayDenyCode(const std::optional<std::string>& why) {
  if (why == "full") return MarkupCloseCodes::kFull;
  if (why == "timeout") return MarkupCloseCodes::kNoAnswer;
  if (why == "late") return MarkupCloseCodes::kAwayTooLong;
  return MarkupCloseCodes::kTurnedAway;
}

// The value of `name` in the query of `target` ("/ws/guest?code=X"), percent-decoded.
std::optional<std::string> RelayQueryValue(std::string_view target, std::string_view name) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.substr(0, pair.find('=')) != name || pair.find('=') == std::string_view::npos) continue;
    const std::string_view raw = pair.substr(pair.find('=') + 1);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
        value += static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        value += raw[i];
      }
    }
    return value;
  }
  return std::nullopt;
}

std::string_view RelayPath(std::string_view target) { return target.substr(0, target.find('?')); }

// What the relay tells the host about a guest: {"t":kind,"from":guest}.
std::string RelayAbout(std::string_view kind, std::int32_t guest) {
  return MarkupWire::Write([&](JsonWriter& out) {
    out.Name("t");
    out.String(kind);
    out.Name("from");
    out.Integer(guest);
  });
}

}  // namespace

// One open connection of a host or a guest.
struct MarkupRelay::Peer final : WebSocketEvents, std::enable_shared_from_this<MarkupRelay::Peer> {
  enum class Role { Host, Guest, Resuming };

  Peer(MarkupRelay& relay, std::shared_ptr<WebSocket> socket)
      : Relay(relay), Socket(socket), Outbox(socket), Address(socket->PeerAddress()) {}

  void OnText(std::string text) override { Relay.OnText(*this, std::move(text)); }
  void OnBinary(std::vector<std::uint8_t> bytes) override { Relay.OnBinary(*this, std::move(bytes)); }
  void OnClosed(std::int32_t, std::string) override { Relay.OnGone(*this); }
  void OnTooLarge() override { Relay.OnGone(*this); }
  void OnLost(std::string) override { Relay.OnGone(*this); }

  MarkupRelay& Relay;
  std::shared_ptr<WebSocket> Socket;
  RelayOutbox Outbox;
  std::string Address;
  // Set once on the connection's own thread when it opens; the rest is its session's strand's.
  std::weak_ptr<Session> Home;
  Role Kind = Role::Guest;
  std::int32_t GuestId = 0;
  bool Gone = false;
};

// A guest's place in a session; it outlives a lost connection while it holds a token.
struct MarkupRelay::Seat {
  std::int32_t Id = 0;
  std::shared_ptr<Peer> Connection;  // none while lost
  bool Joined = false;
  bool Admitted = false;
  std::string Token;
  // Pictures: one out until the guest says "got"; the newest waits, with its "aspect".
  bool PictureOut = false;
  std::shared_ptr<const std::string> HeldPicture;
  std::shared_ptr<const std::string> HeldAspect;
};

// Its Id never changes; the rest belongs to its strand.
struct MarkupRelay::Session {
  std::string Id;
  RelayStrand Strand;
  bool Ended = false;
  std::string Code;
  std::shared_ptr<Peer> Host;
  std::map<std::int32_t, Seat> Seats;
  std::int32_t NextGuestId = 1;
};

MarkupRelay::MarkupRelay(MarkupRelayOptions options) : options_(std::move(options)), ids_(options_.Shard) {}

MarkupRelay::~MarkupRelay() = default;

void MarkupRelay::Release() {
  std::lock_guard lock(mutex_);
  sessions_.clear();
  codes_.clear();
}

void MarkupRelay::OnOpen(std::shared_ptr<WebSocket> socket, const std::string& target) {
  auto peer = std::make_shared<Peer>(*this, socket);
  socket->Start(peer);
  bool tooMany = false;
  {
    std::lock_guard lock(mutex_);
    tooMany = ++connections_[peer->Address] > kMaxConnectionsPerAddress;
  }
  if (tooMany) {
    Close(*peer, 1008, "too many connections");
    return;
  }
  const std::string_view path = RelayPath(target);
  if (path == "/ws/host") {
    OpenHost(peer);
  } else if (path != "/ws/guest") {
    Close(*peer, 1008, "unknown path");
  } else if (const auto code = RelayQueryValue(target, "code")) {
    OpenGuest(peer, *code);
  } else if (const auto session = RelayQueryValue(target, "session")) {
    OpenResume(peer, *session);
  } else {
    Close(*peer, MarkupCloseCodes::kWrongCode, "");
  }
}

std::optional<WebPage> MarkupRelay::OnGet(const std::string& target) {
  const std::string_view path = RelayPath(target);
  constexpr std::string_view kJoin = "/join/";
  if (!path.starts_with(kJoin)) return std::nullopt;
  const std::string code(path.substr(kJoin.size()));
  {
    std::lock_guard lock(mutex_);
    if (!codes_.contains(code)) return std::nullopt;
  }
  WebPage page;
  page.Body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Join a Markup Session</title></head>"
              "<body><p>To join, type this code in Pelmorant:</p><p><strong>" +
              code + "</strong></p></body></html>\n";
  return page;
}

void MarkupRelay::OpenHost(const std::shared_ptr<Peer>& peer) {
  auto session = std::make_shared<Session>();
  peer->Kind = Peer::Role::Host;
  peer->Home = session;
  session->Host = peer;
  {
    std::lock_guard lock(mutex_);
    do {
      session->Id = ids_.NewSessionId();
    } while (sessions_.contains(session->Id));
    sessions_.emplace(session->Id, session);
  }
  session->Strand.Post([this, session] { SendRoom(*session); });
}

void MarkupRelay::SendRoom(Session& session) {
  {
    std::lock_guard lock(mutex_);
    if (!session.Code.empty()) codes_.erase(session.Code);
    do {
      session.Code = ids_.NewCode();
    } while (codes_.contains(session.Code));
    codes_[session.Code] = session.Id;
  }
  session.Host->Outbox.SendText(MarkupWire::Write([&](JsonWriter& out) {
    out.Name("t");
    out.String("room");
    out.Name("code");
    out.String(session.Code);
    out.Name("link");
    out.String(options_.PublicUrl + "/join/" + session.Code);
  }));
}

bool MarkupRelay::BlockedLocked(const std::string& address) {
  auto& wrong = wrong_[address];
  const TickDuration now = MonotonicClockNow();
  while (!wrong.empty() && now - wrong.front() >= kRelayWrongWindow) wrong.pop_front();
  const bool blocked = wrong.size() >= kMaxWrongAttempts;
  if (wrong.empty()) wrong_.erase(address);
  return blocked;
}

void MarkupRelay::CountWrong(const std::string& address) {
  std::lock_guard lock(mutex_);
  wrong_[address].push_back(MonotonicClockNow());
}

void MarkupRelay::OpenGuest(const std::shared_ptr<Peer>& peer, const std::string& code) {
  std::shared_ptr<Session> session;
  bool blocked = false;
  {
    std::lock_guard lock(mutex_);
    blocked = BlockedLocked(peer->Address);
    if (const auto found = codes_.find(code); found != codes_.end()) session = sessions_.at(found->second);
  }
  if (blocked) return Close(*peer, MarkupCloseCodes::kTooManyCodes, "");
  if (!session) {
    CountWrong(peer->Address);
    return Close(*peer, MarkupCloseCodes::kWrongCode, "");
  }
  peer->Home = session;
  session->Strand.Post([this, session, peer] { TakeSeat(*session, peer); });
}

void MarkupRelay::TakeSeat(Session& session, const std::shared_ptr<Peer>& peer) {
  if (session.Ended) return Close(*peer, MarkupCloseCodes::kSessionEnded, "");
  if (session.Seats.size() >= kMaxGuests) return Close(*peer, MarkupCloseCodes::kFull, "");
  Seat& seat = session.Seats[session.NextGuestId];
  seat.Id = session.NextGuestId++;
  seat.Connection = peer;
  peer->GuestId = seat.Id;
  peer->Outbox.SendText(MarkupWire::Write([&](JsonWriter& out) {
    out.Name("t");
    out.String("you");
    out.Name("id");
    out.Integer(seat.Id);
  }));
}

void MarkupRelay::OpenResume(const std::shared_ptr<Peer>& peer, const std::string& sessionId) {
  std::shared_ptr<Session> session;
  bool blocked = false;
  {
    std::lock_guard lock(mutex_);
    blocked = BlockedLocked(peer->Address);
    if (const auto found = sessions_.find(sessionId); found != sessions_.end()) session = found->second;
  }
  if (blocked) return Close(*peer, MarkupCloseCodes::kTooManyCodes, "");
  if (!session) return Close(*peer, MarkupCloseCodes::kSessionEnded, "");
  peer->Kind = Peer::Role::Resuming;
  peer->Home = session;
}

template <typename Work>
void MarkupRelay::InSession(Peer& peer, Work work) {
  const auto session = peer.Home.lock();
  if (!session) return;
  session->Strand.Post(
      [session, self = peer.shared_from_this(), work = std::move(work)]() mutable { work(*session, *self); });
}

void MarkupRelay::OnText(Peer& peer, std::string text) {
  InSession(peer, [this, text = std::move(text)](Session& session, Peer& self) { SessionText(session, self, text); });
}

void MarkupRelay::SessionText(Session& session, Peer& peer, const std::string& text) {
  if (peer.Gone || session.Ended) return;
  switch (peer.Kind) {
    case Peer::Role::Host:
      return HostText(session, text);
    case Peer::Role::Resuming:
      return ResumeText(session, peer, text);
    case Peer::Role::Guest:
      if (const auto seat = session.Seats.find(peer.GuestId);
          seat != session.Seats.end() && seat->second.Connection.get() == &peer) {
        GuestText(session, seat->second, text);
      }
      return;
  }
}

void MarkupRelay::OnBinary(Peer& peer, std::vector<std::uint8_t> bytes) {
  // Only the host sends pictures; a guest's binary messages are dropped.
  InSession(peer, [this, bytes = std::move(bytes)](Session& session, Peer& self) {
    if (self.Gone || session.Ended || self.Kind != Peer::Role::Host) return;
    HostPicture(session, std::make_shared<const std::string>(bytes.begin(), bytes.end()));
  });
}

void MarkupRelay::HostText(Session& session, const std::string& text) {
  const auto message = RelayMessage::Read(text);
  if (!message) return;
  const auto target = message->To ? session.Seats.find(*message->To) : session.Seats.end();
  if (message->Kind == "code") return SendRoom(session);
  if (message->Kind == "end") return EndSession(session);
  if (message->Kind == "deny" || message->Kind == "remove") {
    if (target == session.Seats.end()) return;
    return CloseSeat(session, target->first,
                     message->Kind == "remove" ? MarkupCloseCodes::kRemoved : RelayDenyCode(message->Why));
  }
  if (message->Kind == "allow") {
    if (target == session.Seats.end() || !target->second.Joined || !target->second.Connection) return;
    Seat& seat = target->second;
    seat.Admitted = true;
    if (seat.Token.empty()) seat.Token = ids_.NewToken(session.Id);
    seat.Connection->Outbox.SendText(RelayWithMember(text, "resume", seat.Token));
    return;
  }
  auto shared = std::make_shared<const std::string>(text);
  const bool aspect = message->Kind == "aspect";
  for (auto& [id, seat] : session.Seats) {
    if (!seat.Admitted || !seat.Connection || (message->To && id != *message->To)) continue;
    if (aspect && (seat.PictureOut || seat.HeldPicture)) {
      seat.HeldAspect = shared;  // goes just ahead of the picture it describes
    } else {
      seat.Connection->Outbox.Send(WebSocketMessageKind::Text, shared);
    }
  }
}

void MarkupRelay::HostPicture(Session& session, std::shared_ptr<const std::string> picture) {
  for (auto& [id, seat] : session.Seats) {
    if (!seat.Admitted || !seat.Connection) continue;
    if (seat.PictureOut) {
      seat.HeldPicture = picture;  // the newest wins
    } else {
      SendPicture(seat, picture);
    }
  }
}

void MarkupRelay::SendPicture(Seat& seat, std::shared_ptr<const std::string> picture) {
  if (seat.HeldAspect) seat.Connection->Outbox.Send(WebSocketMessageKind::Text, std::move(seat.HeldAspect));
  seat.HeldAspect.reset();
  seat.HeldPicture.reset();
  seat.PictureOut = true;
  seat.Connection->Outbox.Send(WebSocketMessageKind::Binary, std::move(picture));
}

void MarkupRelay::GuestText(Session& session, Seat& seat, const std::string& text) {
  const auto message = RelayMessage::Read(text);
  if (!message || !RelayGuestKinds().contains(message->Kind)) return;
  if (message->Kind == "join") {
    if (seat.Joined) return;
    seat.Joined = true;
    session.Host->Outbox.SendText(RelayWithSender(text, seat.Id));
    return;
  }
  if (!seat.Admitted) return;
  if (message->Kind == "got") {
    seat.PictureOut = false;
    if (seat.HeldPicture) SendPicture(seat, seat.HeldPicture);
    return;
  }
  auto shared = std::make_shared<const std::string>(RelayWithSender(text, seat.Id));
  session.Host->Outbox.Send(WebSocketMessageKind::Text, shared);
  if (message->Kind == "color") return;  // only the host reads it
  for (auto& [id, other] : session.Seats) {
    if (id != seat.Id && other.Admitted && other.Connection) {
      other.Connection->Outbox.Send(WebSocketMessageKind::Text, shared);
    }
  }
}

void MarkupRelay::ResumeText(Session& session, Peer& peer, const std::string& text) {
  const auto message = RelayMessage::Read(text);
  if (!message || message->Kind != "resume") return;
  const auto seat = std::find_if(session.Seats.begin(), session.Seats.end(), [&](const auto& entry) {
    return !entry.second.Token.empty() && message->Token && RelayIds::SameSecret(entry.second.Token, *message->Token);
  });
  if (seat == session.Seats.end()) {
    CountWrong(peer.Address);
    return Close(peer, MarkupCloseCodes::kAwayTooLong, "");
  }
  Seat& place = seat->second;
  const auto self = peer.shared_from_this();
  if (place.Connection) {
    // The old connection is still open: the host hears it leave before it comes back.
    auto old = std::exchange(place.Connection, nullptr);
    old->Gone = true;
    session.Host->Outbox.SendText(RelayAbout("bye", place.Id));
    old->Outbox.Close(1000, "replaced", options_.CloseLimit);
  }
  place.Connection = self;
  place.Token = ids_.NewToken(session.Id);
  place.PictureOut = false;
  peer.Kind = Peer::Role::Guest;
  peer.GuestId = place.Id;
  peer.Outbox.SendText(MarkupWire::Write([&](JsonWriter& out) {
    out.Name("t");
    out.String("you");
    out.Name("id");
    out.Integer(place.Id);
    out.Name("resume");
    out.String(place.Token);
  }));
  session.Host->Outbox.SendText(RelayAbout("back", place.Id));
}

void MarkupRelay::CloseSeat(Session& session, std::int32_t id, std::int32_t code) {
  const auto seat = session.Seats.find(id);
  if (seat == session.Seats.end()) return;
  if (seat->second.Connection) {
    seat->second.Connection->Gone = true;
    Close(*seat->second.Connection, code, "");
  }
  session.Seats.erase(seat);
}

void MarkupRelay::EndSession(Session& session) {
  {
    std::lock_guard lock(mutex_);
    sessions_.erase(session.Id);
    codes_.erase(session.Code);
  }
  session.Ended = true;
  for (auto& [id, seat] : session.Seats) {
    if (seat.Connection) Close(*seat.Connection, MarkupCloseCodes::kSessionEnded, "");
  }
  session.Seats.clear();
  if (!session.Host->Gone) Close(*session.Host, 1000, "ended");
  session.Host.reset();
}

void MarkupRelay::Close(Peer& peer, std::int32_t code, std::string reason) {
  peer.Gone = true;
  peer.Outbox.Close(code, std::move(reason), options_.CloseLimit);
}

void MarkupRelay::OnGone(Peer& peer) {
  {
    std::lock_guard lock(mutex_);
    if (const auto count = connections_.find(peer.Address); count != connections_.end() && --count->second == 0) {
      connections_.erase(count);
    }
  }
  InSession(peer, [this](Session& session, Peer& self) { SessionGone(session, self); });
}

void MarkupRelay::SessionGone(Session& session, Peer& peer) {
  if (peer.Gone || session.Ended) return;
  peer.Gone = true;
  if (peer.Kind == Peer::Role::Host) return EndSession(session);
  if (peer.Kind != Peer::Role::Guest) return;
  const auto seat = session.Seats.find(peer.GuestId);
  if (seat == session.Seats.end() || seat->second.Connection.get() != &peer) return;
  seat->second.Connection.reset();
  session.Host->Outbox.SendText(RelayAbout("bye", seat->first));
  // Without a token it cannot come back.
  if (seat->second.Token.empty()) session.Seats.erase(seat);
}

}  // namespace pelmorant
