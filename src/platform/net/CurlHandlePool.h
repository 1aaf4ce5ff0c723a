#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace pelmorant {

struct CurlEasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The handles of one transfer: the request and the multi handle that drives it.
struct CurlTransferHandles {
  std::unique_ptr<CURL, CurlEasyCleanup> Easy;
  std::unique_ptr<CURLM, CurlMultiCleanup> Multi;
};

// Transfer handles kept between the requests of one client: a new pair (the multi handle with
// its wake-up sockets) costs tens of microseconds, a noticeable part of a small local request.
// Safe to use from many threads at once.
class CurlHandlePool {
 public:
  // Handles with every option at its default: kept ones or, when none are kept, new ones.
  // Throws HttpError when the library cannot make them.
  CurlTransferHandles Take();
  // Keeps `handles`, no longer in a transfer, for a later request (up to a few; the rest are
  // closed).
  void Give(CurlTransferHandles handles);

 private:
  static constexpr std::size_t kKept = 4;

  std::mutex mutex_;
  std::vector<CurlTransferHandles> idle_;
};

}  // namespace pelmorant
