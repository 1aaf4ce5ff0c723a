#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace pelmorant::testing {

// An HTTP server on 127.0.0.1 for tests: register handlers on Routes() (or with the Serve
// helpers, whose content must outlive the server), then Start(). Counts the requests it
// receives. The socket listens from Start() on, so requests made right after it wait in the
// kernel's queue until the server thread accepts them.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    // One request per connection, so that a body sent without a length ends when it is done.
    server_.set_keep_alive_max_count(1);
    server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++requests_;
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }

  ~LocalHttpServer() {
    ReleaseStalled();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Server& Routes() { return server_; }

  // The whole content with its length.
  void Serve(const std::string& path, const std::string& content) {
    server_.Get(path, [&content](const httplib::Request&, httplib::Response& res) {
      res.set_content(content, "application/octet-stream");
    });
  }

  // Announces the content's length, sends its first `sent` bytes and drops the connection.
  void ServeCutShort(const std::string& path, const std::string& content, std::size_t sent) {
    server_.Get(path, [&content, sent](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(content.size(), "application/octet-stream",
                               [&content, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return offset == 0 && sink.write(content.data(), sent);
                               });
    });
  }

  // The content without a length, in pieces of `piece` bytes, ended by closing the connection.
  void ServeWithoutLength(const std::string& path, const std::string& content, std::size_t piece) {
    server_.Get(path, [&content, piece](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider("application/octet-stream",
                               [&content, piece](std::size_t offset, httplib::DataSink& sink) {
                                 if (offset == content.size()) {
                                   sink.done();
                                   return true;
                                 }
                                 return sink.write(content.data() + offset, std::min(piece, content.size() - offset));
                               });
    });
  }

  // Announces the content's length, sends its first `sent` bytes (maybe none), then hangs until
  // ReleaseStalled (or the server's end) and drops the connection.
  void ServeStalling(const std::string& path, const std::string& content, std::size_t sent) {
    server_.Get(path, [this, &content, sent](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(content.size(), "application/octet-stream",
                               [this, &content, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && sent > 0) return sink.write(content.data(), sent);
                                 Stall();
                                 return false;
                               });
    });
  }

  // The first request as ServeStalling, every later one the whole content.
  void ServeStallingOnce(const std::string& path, const std::string& content, std::size_t sent) {
    auto requests = std::make_shared<std::atomic<int>>(0);
    server_.Get(path, [this, &content, sent, requests](const httplib::Request&, httplib::Response& res) {
      if (requests->fetch_add(1) > 0) {
        res.set_content(content, "application/octet-stream");
        return;
      }
      res.set_content_provider(content.size(), "application/octet-stream",
                               [this, &content, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && sent > 0) return sink.write(content.data(), sent);
                                 Stall();
                                 return false;
                               });
    });
  }

  // Sends nothing, not even the status line, until ReleaseStalled (or the server's end).
  void ServeNothing(const std::string& path) {
    server_.Get(path, [this](const httplib::Request&, httplib::Response&) { Stall(); });
  }

  // Waits until a request to a stalling path hangs.
  void WaitUntilStalled() { stalled_.get_future().wait(); }

  void ReleaseStalled() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
  }

  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server could not bind to 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only ends a loop that has begun; the loop marks itself running as its first step.
    while (!server_.is_running()) std::this_thread::yield();
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Requests() const { return requests_.load(); }

 private:
  void Stall() {
    std::unique_lock lock(mutex_);
    if (!stallSignalled_) {
      stallSignalled_ = true;
      stalled_.set_value();
    }
    release_.wait(lock, [this] { return released_; });
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable release_;
  bool released_ = false;
  bool stallSignalled_ = false;
  std::promise<void> stalled_;
};

}  // namespace pelmorant::testing
