#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant {

// The path of the socket named `name` in `folder`: the name itself, or, when that path would
// pass the 107 bytes a Unix socket's address holds, "pelmorant-" and 16 hexadecimal digits of
// a hash of the name. Throws PlatformError (ENAMETOOLONG) when even that does not fit.
std::filesystem::path NamedSocketPath(const std::filesystem::path& folder, std::string_view name);

// A named auto-reset event between the processes of one user: its owner listens on a Unix
// socket of that name in the runtime folder, and a connect sets it. A connection may also
// write commands, one decimal command id a line, so that the same kind of socket carries
// commands from outside. Connections of other users are closed unread.
class NamedEvent {
 public:
  // What one wait received.
  struct Received {
    int Sets = 0;               // connects since the last wait
    std::vector<int> Commands;  // complete command lines, in order
    bool Stopped = false;       // the stop descriptor became readable
  };

  // Listens at the name, replacing a socket left by a process that ended; the caller holds the
  // name's existence marker, so no other listener owns it. Throws PlatformError.
  static NamedEvent Create(const std::filesystem::path& folder, std::string_view name);

  // Sets the event named `name` (connects to it) and writes `commands`. False when nobody
  // listens there; throws PlatformError for other failures.
  static bool Set(const std::filesystem::path& folder, std::string_view name, std::span<const int> commands = {});

  NamedEvent(NamedEvent&& other) noexcept;
  NamedEvent& operator=(NamedEvent&&) = delete;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  // Stops listening and removes the socket.
  ~NamedEvent();

  const std::filesystem::path& Path() const { return path_; }

  // Waits until the event is set, a command arrives or `stopFd` becomes readable, and returns
  // what came. One thread waits at a time.
  Received Wait(int stopFd);

 private:
  struct Connection {
    int Fd = -1;
    std::string Pending;  // the start of a line not yet complete
  };

  NamedEvent(std::filesystem::path path, int fd) : path_(std::move(path)), listener_(fd) {}
  void AcceptAll(Received& received);
  // Reads what the connection has; false once it ended (or misbehaved) and was closed.
  bool ReadFrom(Connection& connection, Received& received);

  std::filesystem::path path_;
  int listener_ = -1;
  std::vector<Connection> connections_;
};

}  // namespace pelmorant
