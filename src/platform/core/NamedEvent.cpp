#include "platform/core/NamedEvent.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

// A command line is a small decimal number; anything longer is not one of ours.
constexpr std::size_t kNamedEventLineLimit = 32;
// Connections served at once; more wait in the listen queue.
constexpr std::size_t kNamedEventConnectionLimit = 16;

std::uint64_t NameHash(std::string_view name) {
  // FNV-1a: stable across builds and runs, which a socket name must be.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

sockaddr_un AddressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  return address;
}

int NewSocket() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) PlatformError::ThrowLast("socket");
  return fd;
}

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = send(fd, text.data() + written, text.size() - written, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

std::filesystem::path NamedSocketPath(const std::filesystem::path& folder, std::string_view name) {
  constexpr std::size_t kLimit = sizeof(sockaddr_un::sun_path) - 1;
  std::filesystem::path path = folder / std::string(name);
  if (path.native().size() <= kLimit) return path;
  path = folder / fmt::format("pelmorant-{:016x}", NameHash(name));
  if (path.native().size() > kLimit) throw PlatformError("bind " + path.string(), ENAMETOOLONG);
  return path;
}

NamedEvent NamedEvent::Create(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path path = NamedSocketPath(folder, name);
  const int fd = NewSocket();
  // A socket file outlives a process that died; the marker the caller holds says it is stale.
  unlink(path.c_str());
  const sockaddr_un address = AddressOf(path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
      fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    throw PlatformError("listen " + path.string(), error);
  }
  return NamedEvent(std::move(path), fd);
}

bool NamedEvent::Set(const std::filesystem::path& folder, std::string_view name, std::span<const int> commands) {
  const std::filesystem::path path = NamedSocketPath(folder, name);
  const int fd = NewSocket();
  const sockaddr_un address = AddressOf(path);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    if (error == ENOENT || error == ECONNREFUSED) return false;
    throw PlatformError("connect " + path.string(), error);
  }
  std::string lines;
  for (const int command : commands) lines += std::to_string(command) + "\n";
  const bool written = WriteAll(fd, lines);
  const int error = errno;
  close(fd);
  if (!written) throw PlatformError("send " + path.string(), error);
  return true;
}

NamedEvent::NamedEvent(NamedEvent&& other) noexcept
    : path_(std::move(other.path_)),
      listener_(std::exchange(other.listener_, -1)),
      connections_(std::move(other.connections_)) {
  other.connections_.clear();
}

NamedEvent::~NamedEvent() {
  for (const Connection& connection : connections_) close(connection.Fd);
  if (listener_ < 0) return;
  close(listener_);
  unlink(path_.c_str());
}

NamedEvent::Received NamedEvent::Wait(int stopFd) {
  Received received;
  while (received.Sets == 0 && received.Commands.empty()) {
    std::vector<pollfd> polled{{stopFd, POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Connection& connection : connections_) polled.push_back({connection.Fd, POLLIN, 0});
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      PlatformError::ThrowLast("poll " + path_.string());
    }
    if (polled[0].revents != 0) {
      received.Stopped = true;
      return received;
    }
    // Connections first, by their place in the poll list; accepting adds to the list's end.
    std::vector<Connection> open;
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      if (polled[i + 2].revents == 0 || ReadFrom(connections_[i], received)) open.push_back(connections_[i]);
    }
    connections_ = std::move(open);
    if (polled[1].revents != 0) AcceptAll(received);
  }
  return received;
}

void NamedEvent::AcceptAll(Received& received) {
  while (connections_.size() < kNamedEventConnectionLimit) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // nothing more waiting (or a connection that went away meanwhile)
    if (!SameUser(fd)) {
      close(fd);
      continue;
    }
    ++received.Sets;
    Connection connection{fd, {}};
    if (ReadFrom(connection, received)) connections_.push_back(std::move(connection));
  }
}

bool NamedEvent::ReadFrom(Connection& connection, Received& received) {
  char buffer[256];
  for (;;) {
    const ssize_t count = read(connection.Fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      if (buffer[i] != '\n') {
        connection.Pending += buffer[i];
        if (connection.Pending.size() > kNamedEventLineLimit) {
          close(connection.Fd);
          return false;
        }
        continue;
      }
      int command = 0;
      const std::string& line = connection.Pending;
      const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), command);
      if (error == std::errc() && end == line.data() + line.size() && !line.empty())
        received.Commands.push_back(command);
      connection.Pending.clear();
    }
  }
  close(connection.Fd);
  return false;
}

}  // namespace pelmorant
