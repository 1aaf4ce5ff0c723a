// pelmorant-relay: the relay of Markup Sessions. It listens for hosts and guests, keeps every
// session in memory and routes their messages and pictures until SIGTERM or SIGINT. Exit code 0
// after a stop signal, 1 when it cannot serve, 2 for a wrong command line (RelayOptions.h).
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "Relay/MarkupRelay.h"
#include "Relay/RelayOptions.h"
#include "platform/core/StopSignals.h"
#include "platform/websocket/WebSocketServer.h"

using namespace pelmorant;

int main(int argc, char** argv) {
  StopSignals::Block();
  StopSignals::IgnoreBrokenPipes();
  RelayOptions options;
  try {
    options = RelayOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "pelmorant-relay: %s\n%s\n", error.what(), RelayOptions::kUsage);
    return 2;
  }
  try {
    MarkupRelayOptions relayOptions;
    relayOptions.PublicUrl = options.PublicUrl;
    relayOptions.Shard = options.Shard;
    MarkupRelay relay(relayOptions);
    WebSocketServerOptions serverOptions;
    serverOptions.ListenAddress = options.ListenAddress;
    serverOptions.Port = options.Port;
    serverOptions.TlsCertificate = options.TlsCertificate;
    serverOptions.TlsKey = options.TlsKey;
    serverOptions.TrustedProxy = options.TrustedProxy;
    serverOptions.Limits = {.MaxText = MarkupRelay::kMaxText, .MaxBinary = MarkupRelay::kMaxPicture};
    // One I/O thread: waking other threads for each message cost more CPU than parallel sessions
    // saved; a machine's other cores serve further relays behind the balancer.
    serverOptions.Threads = 1;
    WebSocketServer server(serverOptions, relay);
    std::printf("pelmorant-relay: listening on port %u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    while (!StopSignals::WaitForOne(std::chrono::seconds(60))) {
    }
    server.Stop();
    relay.Release();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pelmorant-relay: %s\n", error.what());
    return 1;
  }
}
