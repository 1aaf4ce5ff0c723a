#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pelmorant::testing {

// A load balancer in miniature: it accepts on 127.0.0.1, connects each client to the relay,
// sends the PROXY protocol v2 header naming `source` as the client's address (none: no header, a
// plain forwarder), then copies bytes both ways until Cut.
class ProxyV2Forwarder {
 public:
  ProxyV2Forwarder(std::uint16_t target, std::optional<std::array<std::uint8_t, 4>> source)
      : target_(target), source_(source) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the forwarder cannot listen");
    }
    port_ = ntohs(address.sin_port);
    accepter_ = std::thread([this] { AcceptAll(); });
  }

  ~ProxyV2Forwarder() {
    shutdown(listener_, SHUT_RDWR);
    accepter_.join();
    {
      std::lock_guard lock(mutex_);
      for (const int fd : sockets_) shutdown(fd, SHUT_RDWR);
    }
    for (auto& pump : pumps_) pump.join();
    for (const int fd : sockets_) close(fd);
    close(listener_);
  }

  std::uint16_t Port() const { return port_; }

  // Cuts every connection made so far, as a lost network does: no closing handshake.
  void Cut() {
    std::lock_guard lock(mutex_);
    for (const int fd : sockets_) shutdown(fd, SHUT_RDWR);
  }

 private:
  static sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }

  void AcceptAll() {
    for (;;) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      const int relay = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address = Loopback(target_);
      std::array<std::uint8_t, 28> header{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49,
                                          0x54, 0x0A, 0x21, 0x11, 0x00, 0x0C};
      if (source_) std::copy(source_->begin(), source_->end(), header.begin() + 16);
      header[20] = 127;
      header[23] = 1;
      std::lock_guard lock(mutex_);
      sockets_.push_back(client);
      sockets_.push_back(relay);
      if (connect(relay, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          (source_ && send(relay, header.data(), header.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(header.size()))) {
        shutdown(client, SHUT_RDWR);
        continue;
      }
      pumps_.emplace_back([client, relay] { Pump(client, relay); });
      pumps_.emplace_back([client, relay] { Pump(relay, client); });
    }
  }

  static void Pump(int from, int to) {
    char buffer[16384];
    for (;;) {
      const ssize_t count = read(from, buffer, sizeof buffer);
      if (count <= 0) break;
      for (ssize_t sent = 0; sent < count;) {
        // A peer that closed first must not end the test program with SIGPIPE.
        const ssize_t written = send(to, buffer + sent, static_cast<std::size_t>(count - sent), MSG_NOSIGNAL);
        if (written <= 0) {
          shutdown(from, SHUT_RDWR);
          return;
        }
        sent += written;
      }
    }
    shutdown(to, SHUT_WR);
  }

  std::uint16_t target_;
  std::optional<std::array<std::uint8_t, 4>> source_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread accepter_;
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::thread> pumps_;
};

}  // namespace pelmorant::testing
