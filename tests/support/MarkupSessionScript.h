#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/markup/MarkupSession.h"
#include "model/time/Ticks.h"

namespace pelmorant::testing {

// Scripts a host's Markup Session with messages as the relay delivers them.
inline constexpr std::int64_t kSessionT0 = 638'000'000'000'000'000;

inline std::int64_t SessionAt(double seconds) {
  return kSessionT0 + static_cast<std::int64_t>(seconds * kTicksPerSecond);
}

// A message from guest `from`: `members` are the others, "t" among them.
inline std::string FromGuest(std::int32_t from, std::string_view members) {
  return "{\"from\":" + std::to_string(from) + "," + std::string(members) + "}";
}

// A "p" array of `count` points along a line.
inline std::string SessionPoints(std::size_t count) {
  std::string text = "[";
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) text += ",";
    text += index % 2 == 0 ? "0.25,0.5" : "0.5,0.75";
  }
  return text + "]";
}

inline std::string Down(std::int32_t id, bool fade = false) {
  return "\"t\":\"down\",\"id\":" + std::to_string(id) + ",\"x\":0.5,\"y\":0.25,\"w\":4,\"fade\":" +
         (fade ? "true" : "false");
}
inline std::string Pts(std::int32_t id, std::size_t count) {
  return "\"t\":\"pts\",\"id\":" + std::to_string(id) + ",\"p\":" + SessionPoints(count);
}
inline std::string Up(std::int32_t id) { return "\"t\":\"up\",\"id\":" + std::to_string(id); }
inline std::string TextMessage(std::int32_t id, std::string_view value) {
  return "\"t\":\"text\",\"id\":" + std::to_string(id) + ",\"x\":0.5,\"y\":0.5,\"s\":30,\"v\":\"" + std::string(value) +
         "\"";
}

// Sends a join request and admits the guest at `now`; the outbox is emptied.
inline void Admit(MarkupSession& session, std::int32_t id, std::int64_t now = kSessionT0) {
  session.Receive(FromGuest(id, "\"t\":\"join\",\"name\":\"Guest " + std::to_string(id) + "\",\"v\":1"), now);
  session.Allow(id);
  session.TakeOutbox();
}

// Sends a stroke of `points` points (1 in "down", the rest in pieces of 1,000).
inline void DrawStroke(MarkupSession& session, std::int32_t from, std::int32_t id, std::size_t points,
                       bool end = true, bool fade = false) {
  session.Receive(FromGuest(from, Down(id, fade)), kSessionT0);
  for (std::size_t sent = 1; sent < points; sent += 1'000) {
    session.Receive(FromGuest(from, Pts(id, std::min<std::size_t>(1'000, points - sent))), kSessionT0);
  }
  if (end) session.Receive(FromGuest(from, Up(id)), kSessionT0);
}

}  // namespace pelmorant::testing
