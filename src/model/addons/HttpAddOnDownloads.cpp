#include "model/addons/HttpAddOnDownloads.h"

#include <utility>

#include "model/addons/AddOnResult.h"
#include "model/core/Cancellation.h"

namespace pelmorant {
namespace {

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

HttpAddOnDownloads::HttpAddOnDownloads(std::shared_ptr<const HttpClient> client, std::string baseAddress)
    : client_(std::move(client)), baseAddress_(std::move(baseAddress)) {}

std::string HttpAddOnDownloads::BaseAddress(std::string_view address) {
  while (address.ends_with('/')) address.remove_suffix(1);
  return address.empty() ? std::string() : std::string(address) + "/";
}

std::string HttpAddOnDownloads::EscapedPath(std::string_view relativePath) {
  std::string escaped;
  for (const char c : relativePath) {
    if (c == '/' || IsUnreserved(c)) {
      escaped += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      escaped += '%';
      escaped += "0123456789ABCDEF"[byte >> 4];
      escaped += "0123456789ABCDEF"[byte & 0xF];
    }
  }
  return escaped;
}

std::unique_ptr<HttpResponse> HttpAddOnDownloads::Open(const std::string& relativePath, std::stop_token stop) {
  // Without a site a request would go to a relative address that names no server.
  if (baseAddress_.empty()) throw AddOnException("This copy of Pelmorant has no address to download add-ons from.");
  std::unique_ptr<HttpResponse> response;
  try {
    response = client_->Get(baseAddress_ + EscapedPath(relativePath), stop);
  } catch (const HttpError&) {
    ThrowIfCancellationRequested(stop);
    throw;
  }
  if (!response->IsSuccess()) {
    // HTTP/2 answers carry no reason phrase.
    const std::string reason = response->ReasonPhrase().empty() ? "" : " " + response->ReasonPhrase();
    throw AddOnException("The download server answered " + std::to_string(response->StatusCode()) + reason +
                         ". Try again later.");
  }
  return response;
}

}  // namespace pelmorant
