#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorant {

// The names the relay hands out, from the kernel's random source. A relay with a shard number
// K writes it into each: the Join Code's first character is the K-th of the code alphabet and the
// session id's first two hexadecimal digits are K, so a load balancer routes by them.
class RelayIds {
 public:
  static constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
  static constexpr int kMaxShard = static_cast<int>(kCodeAlphabet.size()) - 1;

  explicit RelayIds(std::optional<int> shard = std::nullopt) : shard_(shard) {}

  // Six characters of kCodeAlphabet.
  std::string NewCode() const;
  // Lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
  std::string NewSessionId() const;
  // The session id, a full stop and 32 lower-case hexadecimal digits.
  std::string NewToken(std::string_view sessionId) const;

  // Compares in time that depends only on the lengths, so that a guesser learns nothing from it.
  static bool SameSecret(std::string_view a, std::string_view b);

 private:
  std::optional<int> shard_;
};

}  // namespace pelmorant
