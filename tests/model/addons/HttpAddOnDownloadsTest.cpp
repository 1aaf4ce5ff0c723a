#include "model/addons/HttpAddOnDownloads.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "model/addons/AddOnResult.h"
#include "support/LocalHttpServer.h"

namespace pelmorant {
namespace {

TEST(HttpAddOnDownloadsTest, TheBaseAddressEndsInOneSlashAndNoAddressStaysEmpty) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://example.com/updates", "https://example.com/updates/"},
      {"https://example.com/updates///", "https://example.com/updates/"},
      {"", ""},
      {"///", ""},
  };
  for (const auto& [address, base] : cases) EXPECT_EQ(HttpAddOnDownloads::BaseAddress(address), base) << address;
}

TEST(HttpAddOnDownloadsTest, PathSegmentsKeepOnlyUnreservedCharactersAsTheyAre) {
  const std::pair<std::string, std::string> cases[] = {
      {"addons/ai/600f/modnet.onnx", "addons/ai/600f/modnet.onnx"},
      {"addons/pets/1/cat/fall Asleep~_-.webp", "addons/pets/1/cat/fall%20Asleep~_-.webp"},
      {"a/b?c#d%e", "a/b%3Fc%23d%25e"},
      {"caf\xc3\xa9", "caf%C3%A9"},
  };
  for (const auto& [path, escaped] : cases) EXPECT_EQ(HttpAddOnDownloads::EscapedPath(path), escaped) << path;
}

// Answers one request with `statusLine` and nothing else, as an HTTP/2 server's answer reads
// once turned into HTTP/1 lines: a status without a reason phrase.
class BareStatusServer {
 public:
  explicit BareStatusServer(std::string statusLine) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 1) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the test server could not listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, answer = statusLine + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"] {
      const int connection = ::accept(socket_, nullptr, nullptr);
      if (connection < 0) return;
      char request[4096];
      (void)::recv(connection, request, sizeof request, 0);
      (void)::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(connection);
    });
  }
  ~BareStatusServer() {
    ::shutdown(socket_, SHUT_RDWR);
    thread_.join();
    ::close(socket_);
  }

  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int socket_;
  int port_ = 0;
  std::thread thread_;
};

TEST(HttpAddOnDownloadsTest, AnAnswerThatIsNoSuccessNamesItsStatusAndAReasonOnlyWhenOneCame) {
  testing::LocalHttpServer withReason;
  withReason.Start();
  const BareStatusServer withoutReason("HTTP/1.1 503");
  const std::pair<std::string, std::string> cases[] = {
      {withReason.Url("/"), "The download server answered 404 Not Found. Try again later."},
      {withoutReason.Address(), "The download server answered 503. Try again later."},
  };
  for (const auto& [address, message] : cases) {
    HttpAddOnDownloads downloads(std::make_shared<const HttpClient>(), address);
    try {
      downloads.Open("addons/ai/1/runtime.so", {});
      ADD_FAILURE() << "no failure from " << address;
    } catch (const AddOnException& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

}  // namespace
}  // namespace pelmorant
