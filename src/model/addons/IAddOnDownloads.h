#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include "platform/net/HttpClient.h"

namespace pelmorant {

// Where add-on files come from.
class IAddOnDownloads {
 public:
  virtual ~IAddOnDownloads() = default;

  // The body of the file at `relativePath` ("addons/<id>/<version>/<path>"), its headers
  // received. Blocks; throws AddOnException for an answer that is no success, HttpError when no
  // answer arrives, OperationCanceled once `stop` is requested.
  virtual std::unique_ptr<HttpResponse> Open(const std::string& relativePath, std::stop_token stop) = 0;
};

}  // namespace pelmorant
