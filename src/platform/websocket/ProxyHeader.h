#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pelmorant {

// The PROXY protocol v2 header that a load balancer sends before a client's bytes.
struct ProxyHeader {
  static constexpr std::size_t kFixedSize = 16;

  // The length of the address block that follows the fixed 16 bytes, or none when they are not a
  // version 2 header.
  static std::optional<std::size_t> BlockLength(std::span<const std::uint8_t, kFixedSize> fixed);

  // The client's address as text from the whole header (fixed part and block); empty for a
  // LOCAL header or an address family other than TCP over IPv4 or IPv6 (the connection's own
  // peer counts then); none when the header is malformed.
  static std::optional<std::string> SourceAddress(std::span<const std::uint8_t> header);
};

}  // namespace pelmorant
