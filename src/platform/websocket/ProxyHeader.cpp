#include "platform/websocket/ProxyHeader.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace pelmorant {
namespace {

constexpr std::array<std::uint8_t, 12> kProxySignature{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                       0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};

}  // namespace

std::optional<std::size_t> ProxyHeader::BlockLength(std::span<const std::uint8_t, kFixedSize> fixed) {
  if (!std::equal(kProxySignature.begin(), kProxySignature.end(), fixed.begin())) return std::nullopt;
  if ((fixed[12] & 0xF0) != 0x20) return std::nullopt;
  return static_cast<std::size_t>(fixed[14]) << 8 | fixed[15];
}

std::optional<std::string> ProxyHeader::SourceAddress(std::span<const std::uint8_t> header) {
  if (header.size() < kFixedSize) return std::nullopt;
  const auto length = BlockLength(header.first<kFixedSize>());
  if (!length || header.size() != kFixedSize + *length) return std::nullopt;
  const std::uint8_t command = header[12] & 0x0F;
  if (command == 0x0) return std::string();  // LOCAL: the proxy's own connection
  if (command != 0x1) return std::nullopt;
  const auto block = header.subspan(kFixedSize);
  char text[INET6_ADDRSTRLEN] = {};
  switch (header[13]) {
    case 0x11:  // TCP over IPv4: source, destination, ports
      if (block.size() < 12 || inet_ntop(AF_INET, block.data(), text, sizeof text) == nullptr) return std::nullopt;
      return std::string(text);
    case 0x21:  // TCP over IPv6
      if (block.size() < 36 || inet_ntop(AF_INET6, block.data(), text, sizeof text) == nullptr) return std::nullopt;
      return std::string(text);
    default:
      return std::string();
  }
}

}  // namespace pelmorant
