/*
 * Finds a port by binding a loopback listener to port 0, reading back the number the system chose
 * and closing the listener.
 */
#include "platform/net/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/PlatformError.h"

namespace pelmorant {

int FreePort() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) PlatformError::ThrowLast("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    close(listener);
    throw PlatformError("bind(127.0.0.1:0)", error);
  }
  close(listener);
  // getsockname has replaced the zero port with the assigned one, in network byte order.
  return ntohs(address.sin_port);
}

}  // namespace pelmorant
