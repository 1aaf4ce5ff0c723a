#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorant {

// An absolute address split into its parts; the scheme in lower case.
struct WebAddress {
  std::string Scheme;
  std::string Host;          // without the brackets of an IPv6 literal
  std::uint16_t Port = 0;    // the scheme's default when the address gives none
  std::string PathAndQuery;  // "/" when the address has no path

  // The address in its normal text form: scheme, "://", host (IPv6 in brackets), ":" and the port
  // when it is not the scheme's default, then the path and query.
  std::string Text() const;

  // Parses an absolute address (any scheme); none when it is not one or names no host.
  static std::optional<WebAddress> Parse(std::string_view text);
};

// True for the names of this machine: "localhost", an address in 127.0.0.0/8 and ::1 (with or
// without brackets).
bool IsLoopbackHost(std::string_view host);

}  // namespace pelmorant
