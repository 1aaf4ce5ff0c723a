/*
 * Lends out pairs of curl handles and takes them back for reuse, the pair returned last going out
 * first.
 */
#include "platform/net/CurlHandlePool.h"

#include <utility>

#include "platform/net/HttpClient.h"

namespace pelmorant {

CurlTransferHandles CurlHandlePool::Take() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      CurlTransferHandles handles = std::move(idle_.back());
      idle_.pop_back();
      return handles;
    }
  }
  // Created outside the lock, so other threads need not wait for it.
  CurlTransferHandles handles{std::unique_ptr<CURL, CurlEasyCleanup>(curl_easy_init()),
                              std::unique_ptr<CURLM, CurlMultiCleanup>(curl_multi_init())};
  if (!handles.Easy || !handles.Multi) throw HttpError("The HTTP library could not start a request.");
  return handles;
}

void CurlHandlePool::Give(CurlTransferHandles handles) {
  // Nothing of the last request (its options, callbacks and their data) carries over.
  curl_easy_reset(handles.Easy.get());
  std::lock_guard lock(mutex_);
  // When the pool is full, the pair stays in the parameter, whose destruction closes it.
  if (idle_.size() < kKept) idle_.push_back(std::move(handles));
}

}  // namespace pelmorant
