#include "platform/websocket/WebSocketClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "support/ScopedEnvironment.h"
#include "support/ScriptedWebSocketServer.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

namespace pelmorant {
namespace {

WebSocketConnectResult ConnectForTest(WebSocketClient& client, const std::string& address) {
  std::promise<WebSocketConnectResult> result;
  client.Connect(*WebAddress::Parse(address), {}, {},
                 [&](WebSocketConnectResult outcome) { result.set_value(std::move(outcome)); });
  return result.get_future().get();
}

struct TlsCase {
  const char* Name;
  const char* ServerNames;  // the server certificate's subject alternative names
  bool TrustedAuthority;    // SSL_CERT_FILE names the authority that signed it
  const char* Host;         // the name the client connects to
  bool Connects;
};

class WebSocketClientTlsTest : public ::testing::TestWithParam<TlsCase> {};

TEST_P(WebSocketClientTlsTest, VerifiesTheServer) {
  const TlsCase& row = GetParam();
  testing::TempFolder folder;
  testing::MakeTestAuthority(folder.Path(), "signer");
  const auto other = testing::MakeTestAuthority(folder.Path(), "other");
  const auto certificate = testing::MakeTestServerCertificate(folder.Path(), "signer", "server", row.ServerNames);
  testing::ScopedEnvironment environment(
      {{"SSL_CERT_FILE", row.TrustedAuthority ? (folder / "signer-ca.pem").string() : other.string()},
       {"SSL_CERT_DIR", folder.Path().string()}});
  WebSocketServerOptions options;
  options.TlsCertificate = certificate.Certificate;
  options.TlsKey = certificate.Key;
  testing::ScriptedWebSocketServer server(options);
  WebSocketClientOptions clientOptions;
  clientOptions.ConnectTimeout = std::chrono::seconds(30);
  WebSocketClient client(clientOptions);

  const auto result = ConnectForTest(client, server.Address("wss", row.Host) + "/ws/host");

  if (row.Connects) {
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<WebSocket>>(result)) << std::get<std::string>(result);
    EXPECT_EQ(server.WaitForConnection(), "/ws/host");
    std::get<std::shared_ptr<WebSocket>>(result)->Abort();
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_NE(std::get<std::string>(result).find("certificate verify failed"), std::string::npos)
        << std::get<std::string>(result);
  }
}

INSTANTIATE_TEST_SUITE_P(Certificates, WebSocketClientTlsTest,
                         ::testing::Values(TlsCase{"TrustedName", "DNS:localhost", true, "localhost", true},
                                           TlsCase{"TrustedAddress", "IP:127.0.0.1", true, "127.0.0.1", true},
                                           TlsCase{"WrongName", "DNS:relay.example.com", true, "localhost", false},
                                           TlsCase{"UnknownAuthority", "DNS:localhost", false, "localhost", false}),
                         [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.Name); });

// Counts what a connection tells, from the I/O thread.
struct CountedEvents final : WebSocketEvents {
  void OnText(std::string) override { ++Told; }
  void OnBinary(std::vector<std::uint8_t>) override { ++Told; }
  void OnClosed(std::int32_t, std::string) override { ++Told; }
  void OnTooLarge() override { ++Told; }
  void OnLost(std::string) override { ++Told; }
  std::atomic<int> Told{0};
};

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WebSocketClientTest, TheClientsEndSendsWhatWasHandedOverThenCloses) {
  testing::ScriptedWebSocketServer server;
  auto client = std::make_unique<WebSocketClient>();
  auto socket = std::get<std::shared_ptr<WebSocket>>(ConnectForTest(*client, server.Address() + "/ws/host"));
  server.WaitForConnection();
  auto events = std::make_shared<CountedEvents>();
  socket->Start(events);
  static const std::string kLast = R"({"t":"end"})";
  socket->Send(WebSocketMessageKind::Text, BytesOf(kLast), [](std::optional<std::string>) {});
  socket.reset();

  client.reset();

  server.WaitForEnd();
  const auto received = server.WaitForMessages(0, 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].Bytes, kLast);
  EXPECT_EQ(server.WaitForClose(), std::make_pair(1001, std::string()));
  EXPECT_EQ(events->Told.load(), 0);
}

TEST(WebSocketClientTest, TheClientsEndIsBoundedWhenThePeerReadsNothing) {
  testing::ScriptedWebSocketServer server({}, /*reading=*/false);
  // Far more than the sockets' buffers take, so the write never finishes.
  const std::string stuck(32 * 1024 * 1024, 'x');
  WebSocketClientOptions options;
  options.Timeouts.Close = std::chrono::minutes(2);
  options.Timeouts.Idle = std::chrono::minutes(2);
  options.QuitTimeout = std::chrono::milliseconds(200);
  auto client = std::make_unique<WebSocketClient>(options);
  auto socket = std::get<std::shared_ptr<WebSocket>>(ConnectForTest(*client, server.Address() + "/ws/host"));
  server.WaitForConnection();
  socket->Start(std::make_shared<CountedEvents>());
  socket->Send(WebSocketMessageKind::Binary, BytesOf(stuck), [](std::optional<std::string>) {});
  socket.reset();

  const auto start = std::chrono::steady_clock::now();
  client.reset();
  // Without the end's own limit only the two-minute time-outs would end the connection.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(WebSocketClientTest, UnencryptedConnectionsReachOnlyThisMachine) {
  WebSocketClient client;
  const auto result = ConnectForTest(client, "ws://192.0.2.1:9/ws/host");
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result),
            "192.0.2.1 is not on this machine, and an unencrypted address may only reach this machine");
}

}  // namespace
}  // namespace pelmorant
