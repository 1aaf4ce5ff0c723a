#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/CommandOutput.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"

namespace pelmorant::testing {

// A PulseAudio server of the test's own: native protocol on a socket in a temporary folder, a null
// sink "speakers" (description "Speakers") as the default output and a sine source "sine" (mono
// float at 44.1 kHz) as the default microphone. PULSE_SERVER points at it while it lives; it
// touches nothing of the machine's and is ended by its pid.
class PrivateSoundServer {
 public:
  PrivateSoundServer()
      : environment_({{"PULSE_SERVER", "unix:" + Socket().string()},
                      {"PULSE_RUNTIME_PATH", (folder_.Path() / "runtime").string()},
                      {"PULSE_STATE_PATH", (folder_.Path() / "state").string()},
                      {"PULSE_COOKIE", (folder_.Path() / "cookie").string()}}) {
    const std::filesystem::path script = folder_.Path() / "server.pa";
    std::ofstream(script) << "load-module module-native-protocol-unix socket=" << Socket().string()
                          << " auth-anonymous=1\n"
                          << "load-module module-null-sink sink_name=speakers "
                             "sink_properties=device.description=Speakers\n"
                          << "load-module module-sine-source source_name=sine frequency=440\n"
                          << "set-default-sink speakers\nset-default-source sine\n";
    std::ofstream{Log()};
    server_.emplace("/usr/bin/pulseaudio",
                    std::vector<std::string>{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                             "--log-target=stderr", "--disallow-module-loading=no", "-F",
                                             script.string()},
                    Log());
    WaitForSocket();
  }
  ~PrivateSoundServer() { server_->Terminate(); }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  std::filesystem::path Socket() const { return folder_.Path() / "native"; }

  // Runs `pactl` against this server and throws when it fails.
  void Control(const std::string& arguments) const {
    const std::string command = "pactl " + arguments + " >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("pactl failed: " + command);
  }

  // What `pactl` prints for `arguments`; throws when it fails.
  std::string Output(const std::string& arguments) const { return CommandOutput("pactl " + arguments); }

 private:
  std::filesystem::path Log() const { return folder_.Path() / "server.log"; }

  // The server is ready once its socket takes connections; it writes no other sign of it.
  void WaitForSocket() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Socket().string().copy(address.sun_path, sizeof address.sun_path - 1);
    for (;;) {
      const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool ready = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      close(probe);
      if (ready) return;
      if (!server_->Running() || std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error("the private PulseAudio server did not start; see " + Log().string());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  TempFolder folder_;
  ScopedEnvironment environment_;
  std::optional<SpawnedProgram> server_;
};

}  // namespace pelmorant::testing
