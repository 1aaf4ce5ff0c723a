/*
 * Draws the relay's codes, session ids and tokens from secure random bytes, writes the shard
 * number over their first characters when there is one, and compares secrets.
 */
#include "Relay/RelayIds.h"

#include <array>
#include <fmt/format.h>

#include "platform/core/SecureRandom.h"

namespace pelmorant {

std::string RelayIds::NewCode() const {
  // Bytes from 248 up are drawn again, so that every character is equally likely.
  constexpr std::uint8_t kRelayCodeLimit = 256 - 256 % kCodeAlphabet.size();
  std::string code;
  while (code.size() < 6) {
    std::array<std::uint8_t, 8> random{};
    FillSecureRandom(random);
    for (const std::uint8_t byte : random) {
      if (byte < kRelayCodeLimit && code.size() < 6) code += kCodeAlphabet[byte % kCodeAlphabet.size()];
    }
  }
  // The shard must lie in 0 to kMaxShard, as it indexes the alphabet; five random characters
  // remain.
  if (shard_) code[0] = kCodeAlphabet[static_cast<std::size_t>(*shard_)];
  return code;
}

std::string RelayIds::NewSessionId() const {
  std::string hex = SecureRandomHex32();
  if (shard_) {
    // Two digits keep the length at 32, which the cuts below rely on: shard 30 becomes "1e".
    const std::string prefix = fmt::format("{:02x}", *shard_);
    hex.replace(0, 2, prefix);
  }
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

std::string RelayIds::NewToken(std::string_view sessionId) const {
  return std::string(sessionId) + "." + SecureRandomHex32();
}

bool RelayIds::SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Differences gather over the full length, since returning at the first one would make the time
  // depend on the contents.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace pelmorant
