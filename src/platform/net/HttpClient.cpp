#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/CurlHandlePool.h"

namespace pelmorant {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw HttpError("The HTTP library could not start.");
  });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The URL's scheme (lower case) and whether its host is this machine's loopback address; an
// empty scheme when it is no URL.
std::pair<std::string, bool> SchemeAndLoopback(const std::string& url) {
  CURLU* parsed = curl_url();
  char* host = nullptr;
  char* scheme = nullptr;
  std::pair<std::string, bool> found{"", false};
  if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    const std::string_view name(host);
    found = {scheme, name == "127.0.0.1" || name == "[::1]" || strcasecmp(host, "localhost") == 0};
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(parsed);
  return found;
}

// Whether the URL's host is this machine's loopback address.
bool IsLoopback(const std::string& url) { return SchemeAndLoopback(url).second; }

struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// One transfer driven through a multi handle, so that the caller pulls the body chunk by chunk
// on its own thread and a stop request can wake a wait on the network.
class CurlResponse final : public HttpResponse {
 public:
  CurlResponse(std::shared_ptr<CurlHandlePool> pool, const std::string& url, const HttpClientOptions& options,
               std::stop_token stop)
      : pool_(std::move(pool)), handles_(pool_->Take()), stop_(std::move(stop)) {
    Configure(url, options);
  }

  // Makes the request a POST of `body` with the given header lines.
  void SetPost(std::string body, const HttpHeaders& headers) {
    body_ = std::move(body);
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
    // The body goes at once, without waiting for a "100 Continue" that a server may never send.
    AddHeader("Expect:");
    for (const auto& [name, value] : headers) AddHeader(name + ": " + value);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_.get());
  }

  void SetStallTimeout(std::chrono::seconds timeout) {
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout.count()));
  }

  void Start() {
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
      throw HttpError("The HTTP library could not start a request.");
    }
    added_ = true;
    wake_.emplace(stop_, [multi = multi_] { curl_multi_wakeup(multi); });
  }

  ~CurlResponse() override {
    wake_.reset();
    if (added_) curl_multi_remove_handle(multi_, easy_);
    pool_->Give(std::move(handles_));
  }

  void WaitForHeaders() {
    while (!headersDone_ && !finished_) Pump();
    if (!headersDone_) ThrowTransferError();
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      contentLength_ = static_cast<std::int64_t>(length);
    }
  }

  int StatusCode() const override { return status_; }
  const std::string& ReasonPhrase() const override { return reason_; }
  std::optional<std::int64_t> ContentLength() const override { return contentLength_; }

  std::size_t Read(std::span<std::byte> buffer) override {
    while (pendingOffset_ == pending_.size() && !finished_) {
      if (paused_) {
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);  // delivers the chunk held back at once
        continue;
      }
      Pump();
    }
    if (pendingOffset_ < pending_.size()) {
      const std::size_t count = std::min(buffer.size(), pending_.size() - pendingOffset_);
      std::memcpy(buffer.data(), pending_.data() + pendingOffset_, count);
      pendingOffset_ += count;
      return count;
    }
    if (result_ != CURLE_OK && result_ != CURLE_PARTIAL_FILE) ThrowTransferError();
    return 0;
  }

 private:
  void Configure(const std::string& url, const HttpClientOptions& options) {
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects keep the original scheme's safety: HTTPS never continues over plain HTTP.
    const bool secure = StartsWithIgnoringCase(url, "https:");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // A proxy (curl follows http_proxy) could neither reach our own loopback servers nor be
    // trusted with what we send them.
    if (IsLoopback(url)) curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    // Each request has a connection of its own, closed when it ends, though its handles are kept.
    curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.ConnectTimeout.count()));
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.StallTimeout.count()));
    if (!options.UserAgent.empty()) curl_easy_setopt(easy_, CURLOPT_USERAGENT, options.UserAgent.c_str());
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlResponse::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlResponse::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  }

  // Runs the transfer until something happens: data, the end, or a wake-up for a stop request.
  void Pump() {
    if (stop_.stop_requested()) throw HttpError("The request was canceled.");
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) throw HttpError("The HTTP library failed.");
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = message->data.result;
      }
    }
    if (finished_ || pendingOffset_ < pending_.size() || (headersDone_ && paused_)) return;
    if (curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) throw HttpError("The HTTP library failed.");
    if (stop_.stop_requested()) throw HttpError("The request was canceled.");
  }

  [[noreturn]] void ThrowTransferError() const {
    const CURLcode code = finished_ ? result_ : CURLE_RECV_ERROR;
    throw HttpError(errorText_[0] ? std::string(errorText_) : std::string(curl_easy_strerror(code)),
                    code == CURLE_OPERATION_TIMEDOUT ? HttpError::Kind::TimedOut : HttpError::Kind::Failed);
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    static_cast<CurlResponse*>(self)->Header(std::string_view(data, size * count));
    return size * count;
  }

  // Each response (redirects and interim answers included) starts with its status line; the
  // empty line after the final response's headers completes them.
  void Header(std::string_view line) {
    line = Trimmed(line);
    if (StartsWithIgnoringCase(line, "HTTP/")) {
      const auto codeStart = line.find(' ');
      status_ = 0;
      reason_.clear();
      hasLocation_ = false;
      if (codeStart == std::string_view::npos) return;
      std::string_view rest = line.substr(codeStart + 1);
      const auto codeEnd = rest.find(' ');
      for (char c : rest.substr(0, codeEnd)) {
        if (c < '0' || c > '9') break;
        status_ = status_ * 10 + (c - '0');
      }
      if (codeEnd != std::string_view::npos) reason_ = std::string(rest.substr(codeEnd + 1));
    } else if (StartsWithIgnoringCase(line, "location:")) {
      hasLocation_ = true;
    } else if (line.empty()) {
      const bool interim = status_ >= 100 && status_ <= 199;
      const bool followed = status_ >= 300 && status_ <= 399 && hasLocation_;
      if (!interim && !followed) headersDone_ = true;
    }
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<CurlResponse*>(self)->Body(data, size * count);
  }

  // Holds one chunk at a time: while the caller has not taken it, curl keeps the next one.
  std::size_t Body(const char* data, std::size_t count) {
    headersDone_ = true;
    if (pendingOffset_ < pending_.size()) {
      paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    pending_.assign(bytes, bytes + count);
    pendingOffset_ = 0;
    return count;
  }

  void AddHeader(const std::string& line) {
    curl_slist* list = curl_slist_append(headers_.get(), line.c_str());
    if (list == nullptr) throw HttpError("The HTTP library could not start a request.");
    headers_.release();
    headers_.reset(list);
  }

  std::shared_ptr<CurlHandlePool> pool_;
  CurlTransferHandles handles_;
  CURL* const easy_ = handles_.Easy.get();
  CURLM* const multi_ = handles_.Multi.get();
  std::string body_;
  std::unique_ptr<curl_slist, ListCleanup> headers_;
  bool added_ = false;
  std::stop_token stop_;
  std::optional<std::stop_callback<std::function<void()>>> wake_;
  char errorText_[CURL_ERROR_SIZE] = {};
  int status_ = 0;
  std::string reason_;
  bool hasLocation_ = false;
  bool headersDone_ = false;
  std::optional<std::int64_t> contentLength_;
  std::vector<std::byte> pending_;
  std::size_t pendingOffset_ = 0;
  bool paused_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
};

}  // namespace

bool IsSecureOrLoopback(const std::string& url) {
  const auto [scheme, loopback] = SchemeAndLoopback(url);
  return scheme == "https" || (scheme == "http" && loopback);
}

HttpClient::HttpClient() : HttpClient(HttpClientOptions{}) {}

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), handles_((InitCurlOnce(), std::make_shared<CurlHandlePool>())) {}

std::unique_ptr<HttpResponse> HttpClient::Get(const std::string& url, std::stop_token stop) const {
  auto response = std::make_unique<CurlResponse>(handles_, url, options_, std::move(stop));
  response->Start();
  response->WaitForHeaders();
  return response;
}

std::unique_ptr<HttpResponse> HttpClient::Post(const std::string& url, std::string body, const std::string& contentType,
                                               const HttpHeaders& headers, const HttpRequestOptions& request,
                                               std::stop_token stop) const {
  // A line break would end the header early and let the rest of the value pose as headers of its own.
  if (HasLineBreak(contentType)) throw std::invalid_argument("contentType");
  for (const auto& [name, value] : headers) {
    if (HasLineBreak(name) || HasLineBreak(value)) throw std::invalid_argument("headers");
  }
  HttpHeaders lines;
  lines.reserve(headers.size() + 1);
  lines.emplace_back("Content-Type", contentType);
  lines.insert(lines.end(), headers.begin(), headers.end());
  auto response = std::make_unique<CurlResponse>(handles_, url, options_, std::move(stop));
  response->SetPost(std::move(body), lines);
  if (request.StallTimeout) response->SetStallTimeout(*request.StallTimeout);
  response->Start();
  response->WaitForHeaders();
  return response;
}

}  // namespace pelmorant
