#include "platform/websocket/WebAddress.h"

#include <boost/asio/ip/address.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace pelmorant {
namespace {

std::uint16_t WebAddressDefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return 0;
}

}  // namespace

std::string WebAddress::Text() const {
  std::string text = Scheme + "://";
  text += Host.find(':') != std::string::npos ? "[" + Host + "]" : Host;
  if (Port != WebAddressDefaultPort(Scheme)) text += ":" + std::to_string(Port);
  return text + PathAndQuery;
}

std::optional<WebAddress> WebAddress::Parse(std::string_view text) {
  const auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed || !parsed->has_authority()) return std::nullopt;
  boost::urls::url url(*parsed);
  url.normalize_scheme();
  url.normalize_authority();
  WebAddress address;
  address.Scheme = url.scheme();
  switch (url.host_type()) {
    case boost::urls::host_type::ipv6:
      address.Host = url.host_ipv6_address().to_string();
      break;
    case boost::urls::host_type::ipv4:
      address.Host = url.host_ipv4_address().to_string();
      break;
    case boost::urls::host_type::name:
      address.Host = url.host_name();
      break;
    default:
      return std::nullopt;
  }
  if (address.Host.empty()) return std::nullopt;
  if (url.has_port()) {
    if (url.port().empty() || (url.port_number() == 0 && url.port() != "0")) return std::nullopt;
    address.Port = url.port_number();
  } else {
    address.Port = WebAddressDefaultPort(address.Scheme);
  }
  address.PathAndQuery = url.encoded_path().empty() ? "/" : std::string(url.encoded_path());
  if (url.has_query()) address.PathAndQuery += "?" + std::string(url.encoded_query());
  return address;
}

bool IsLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string lower(host);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "localhost") return true;
  boost::system::error_code error;
  const auto address = boost::asio::ip::make_address(lower, error);
  return !error && address.is_loopback();
}

}  // namespace pelmorant
