/*
 * Turns the command line into checked options. Parse first collects name and value pairs, then
 * checks which are present, and last splits the listen address into host and port; a failed check
 * throws std::invalid_argument.
 */
#include "Relay/RelayOptions.h"

#include <charconv>
#include <stdexcept>

#include "Relay/RelayIds.h"

namespace pelmorant {
namespace {

template <typename Number>
Number RelayNumber(const std::string& text, Number max, const std::string& what) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters, so "80x" fails although 80 was read; empty text
  // fails as well.
  if (error != std::errc() || end != text.data() + text.size() || value > max) {
    throw std::invalid_argument(what + " is not a number from 0 to " + std::to_string(max) + ": " + text);
  }
  return value;
}

}  // namespace

RelayOptions RelayOptions::Parse(const std::vector<std::string>& arguments) {
  RelayOptions options;
  std::optional<std::string> listen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (i + 1 >= arguments.size()) throw std::invalid_argument("missing value after " + name);
    // Steps over the value, so the loop sees names only. A repeated option keeps its last value.
    const std::string& value = arguments[++i];
    if (name == "--listen") {
      listen = value;
    } else if (name == "--public-url") {
      options.PublicUrl = value;
    } else if (name == "--tls-cert") {
      options.TlsCertificate = value;
    } else if (name == "--tls-key") {
      options.TlsKey = value;
    } else if (name == "--shard") {
      options.Shard = RelayNumber<int>(value, RelayIds::kMaxShard, "--shard");
    } else if (name == "--trusted-proxy") {
      options.TrustedProxy = value;
    } else {
      throw std::invalid_argument("unknown option " + name);
    }
  }
  if (!listen) throw std::invalid_argument("--listen is required");
  if (options.PublicUrl.empty()) throw std::invalid_argument("--public-url is required");
  // Unequal means that just one of the two was given.
  if (options.TlsCertificate.has_value() != options.TlsKey.has_value()) {
    throw std::invalid_argument("--tls-cert and --tls-key go together");
  }
  // The last colon separates the port, because IPv6 addresses contain colons themselves:
  // "[::1]:8080" gives "[::1]" and "8080".
  const auto colon = listen->rfind(':');
  if (colon == std::string::npos || colon == 0) throw std::invalid_argument("--listen needs ADDR:PORT: " + *listen);
  options.ListenAddress = listen->substr(0, colon);
  // Brackets belong to the notation and are cut off: "[::1]" becomes "::1".
  if (options.ListenAddress.size() > 2 && options.ListenAddress.front() == '[' && options.ListenAddress.back() == ']') {
    options.ListenAddress = options.ListenAddress.substr(1, options.ListenAddress.size() - 2);
  }
  options.Port = RelayNumber<std::uint16_t>(listen->substr(colon + 1), 65535, "the port");
  while (!options.PublicUrl.empty() && options.PublicUrl.back() == '/') options.PublicUrl.pop_back();
  return options;
}

}  // namespace pelmorant
