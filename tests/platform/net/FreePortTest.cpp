/*
 * Checks that the port handed out is a valid number and can be bound on the loopback address
 * straight afterwards.
 */
#include "platform/net/FreePort.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelmorant {
namespace {

TEST(FreePortTest, GivesALoopbackPortThatCanBeTaken) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  ASSERT_LT(port, 65536);
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The socket address wants the port in network byte order. The cast loses nothing, because the
  // checks above keep the port between 1 and 65535.
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(listener);
}

}  // namespace
}  // namespace pelmorant
