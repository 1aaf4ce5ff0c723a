#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/addons/IAddOnDownloads.h"

namespace pelmorant {

// Add-on files over HTTP(S) from the site at a base address.
class HttpAddOnDownloads final : public IAddOnDownloads {
 public:
  // `baseAddress` as BaseAddress makes it; empty when this build names no site.
  HttpAddOnDownloads(std::shared_ptr<const HttpClient> client, std::string baseAddress);

  // The site's address with its trailing "/" characters replaced by one; empty stays empty.
  static std::string BaseAddress(std::string_view address);
  // Each "/"-separated segment percent-encoded but for RFC 3986's unreserved characters.
  static std::string EscapedPath(std::string_view relativePath);

  std::unique_ptr<HttpResponse> Open(const std::string& relativePath, std::stop_token stop) override;

 private:
  const std::shared_ptr<const HttpClient> client_;
  const std::string baseAddress_;
};

}  // namespace pelmorant
