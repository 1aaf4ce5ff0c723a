#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace pelmorant {

// True for an https address, and for an http address of this machine's loopback (tests' own
// servers): the addresses from which downloaded code may be taken.
bool IsSecureOrLoopback(const std::string& url);

// A request that could not be carried out: no connection, a broken transfer, a time-out, or
// a stop requested through the caller's token. The message is the transfer library's own.
class HttpError : public std::runtime_error {
 public:
  enum class Kind {
    Failed,
    // Nothing arrived for the client's stall time-out (or the connect time-out passed).
    TimedOut,
  };

  explicit HttpError(const std::string& message, Kind kind = Kind::Failed) : std::runtime_error(message), kind_(kind) {}

  bool TimedOut() const { return kind_ == Kind::TimedOut; }

 private:
  Kind kind_;
};

// The answer to one request: status and headers at once, the body read as a stream.
class HttpResponse {
 public:
  virtual ~HttpResponse() = default;

  virtual int StatusCode() const = 0;
  // The status line's reason phrase ("Not Found"); empty when the server sent none.
  virtual const std::string& ReasonPhrase() const = 0;
  // The announced length of the body, when the server gave one.
  virtual std::optional<std::int64_t> ContentLength() const = 0;
  bool IsSuccess() const { return StatusCode() >= 200 && StatusCode() <= 299; }

  // Reads up to buffer.size() bytes of the body; 0 at its end. A body that stops before its
  // announced length ends there: the caller's own check (a digest) judges what arrived.
  // Throws HttpError when the transfer fails or the request's stop token is triggered.
  virtual std::size_t Read(std::span<std::byte> buffer) = 0;
};

struct HttpClientOptions {
  std::chrono::seconds ConnectTimeout{30};
  // A transfer that receives nothing for this long fails.
  std::chrono::seconds StallTimeout{60};
  std::string UserAgent = "Pelmorant";
};

// Header lines of a request, each a name and a value.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What one request may change of its client's options.
struct HttpRequestOptions {
  // Replaces the client's StallTimeout; zero: the transfer may receive nothing for any time (an
  // answer that is only sent once complete).
  std::optional<std::chrono::seconds> StallTimeout;
};

class CurlHandlePool;

// An HTTP and HTTPS client. One client may serve many requests from many threads at once;
// each request is independent, on a connection of its own. Redirects are followed, never from
// HTTPS down to HTTP.
class HttpClient {
 public:
  HttpClient();
  explicit HttpClient(HttpClientOptions options);

  // Sends a GET request and returns as soon as the final response's headers have arrived.
  // Throws HttpError when no response arrives (or the stop token is triggered first).
  std::unique_ptr<HttpResponse> Get(const std::string& url, std::stop_token stop = {}) const;
  // Sends a POST request with `body` as it is, its "Content-Type" and the headers as given; the
  // rest as Get. Throws std::invalid_argument for a header that holds a line break.
  std::unique_ptr<HttpResponse> Post(const std::string& url, std::string body, const std::string& contentType,
                                     const HttpHeaders& headers, const HttpRequestOptions& request = {},
                                     std::stop_token stop = {}) const;

 private:
  HttpClientOptions options_;
  // Transfer handles kept between requests (shared with the responses, which may outlive the client).
  std::shared_ptr<CurlHandlePool> handles_;
};

}  // namespace pelmorant
