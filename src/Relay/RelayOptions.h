#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmorant {

// The command line of pelmorant-relay:
//   pelmorant-relay --listen ADDR:PORT --public-url URL [--tls-cert PEM --tls-key PEM] [--shard K]
//                   [--trusted-proxy ADDR]
// --listen: the address and port to listen on (port 0: a free one, printed); IPv6 in brackets.
// --public-url: the address guests open, which the join links begin with.
// --tls-cert, --tls-key: serve TLS with these PEM files (both or neither).
// --shard: the number K (0 to 30) written into every Join Code and session id, for a balancer.
// --trusted-proxy: the balancer whose connections begin with a PROXY protocol v2 header.
struct RelayOptions {
  std::string ListenAddress;
  std::uint16_t Port = 0;
  std::string PublicUrl;
  std::optional<std::filesystem::path> TlsCertificate;
  std::optional<std::filesystem::path> TlsKey;
  std::optional<int> Shard;
  std::optional<std::string> TrustedProxy;

  // The options, or throws std::invalid_argument with a message for the user.
  static RelayOptions Parse(const std::vector<std::string>& arguments);

  static constexpr const char* kUsage =
      "usage: pelmorant-relay --listen ADDR:PORT --public-url URL [--tls-cert PEM --tls-key PEM] [--shard K]\n"
      "                       [--trusted-proxy ADDR]";
};

}  // namespace pelmorant
