/*
 * Drives MarkupRelayClient, largely against a scripted server on this machine, and checks what the
 * server saw, what the callbacks were told and what was logged. A test opens a connection with
 * HostAsync, JoinAsync or ResumeAsync through SyncWait, waits until the server has seen it, then
 * sends, closes or lets the link go silent. A host's end arrives as a reason text, a guest's as a
 * close code. The waits on server and recorder put the steps in order. Recorder and server are
 * declared before the client, so they outlive it and its callbacks.
 */
#include "engine/markup/MarkupRelayClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/markup/MarkupRelayRecorder.h"
#include "model/core/Task.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedWebSocketServer.h"

namespace pelmorant {
namespace {

using testing::MarkupRelayRecorder;
using testing::ScriptedWebSocketServer;

// ---- The base address ----

struct RelayEnvironmentCase {
  const char* Value;
  const char* Base;
  // True when the value is refused and the built-in address replaces it with one log line. A blank
  // value gives the same address without a line.
  bool Logged;
};

class MarkupRelayEnvironmentTest : public ::testing::TestWithParam<RelayEnvironmentCase> {};

TEST_P(MarkupRelayEnvironmentTest, GivesTheBaseAddress) {
  const auto& row = GetParam();
  // Must be set before FromEnvironment reads the variable, and stays set until the test ends.
  testing::ScopedEnvironment environment({{"PELMORANT_MARKUP_RELAY", row.Value}});
  std::vector<std::string> log;
  const WebAddress base = MarkupRelayClient::FromEnvironment([&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(base.Text(), row.Base);
  if (!row.Logged) {
    EXPECT_TRUE(log.empty());
  } else {
    ASSERT_EQ(log.size(), 1u);
    // rfind from position 0 compared with 0 is a prefix check. Together with the ending below it
    // leaves the reason in the middle open.
    EXPECT_EQ(log[0].rfind("Markup: PELMORANT_MARKUP_RELAY \"" + std::string(row.Value) + "\" is ", 0), 0u) << log[0];
    EXPECT_TRUE(log[0].ends_with("; using https://relay.pelmorant.invalid.")) << log[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, MarkupRelayEnvironmentTest,
    ::testing::Values(RelayEnvironmentCase{"http://127.0.0.1:8080", "ws://127.0.0.1:8080/", false},
                      RelayEnvironmentCase{"https://relay.example.com/base/path", "wss://relay.example.com/base/path",
                                           false},
                      RelayEnvironmentCase{"wss://relay.example.com:9443", "wss://relay.example.com:9443/", false},
                      RelayEnvironmentCase{"ws://localhost:9000", "ws://localhost:9000/", false},
                      RelayEnvironmentCase{"ws://[::1]:9000/x", "ws://[::1]:9000/x", false},
                      RelayEnvironmentCase{"ftp://relay.example.com", "wss://relay.pelmorant.invalid/", true},
                      RelayEnvironmentCase{"relay.example.com", "wss://relay.pelmorant.invalid/", true},
                      RelayEnvironmentCase{"   ", "wss://relay.pelmorant.invalid/", false},
                      RelayEnvironmentCase{"", "wss://relay.pelmorant.invalid/", false},
                      // Unencrypted addresses of other machines would carry pictures and tokens in clear.
                      RelayEnvironmentCase{"http://relay.example.com", "wss://relay.pelmorant.invalid/", true},
                      RelayEnvironmentCase{"ws://192.0.2.1:9000", "wss://relay.pelmorant.invalid/", true}));

TEST(MarkupRelayClientTest, EscapesCodesAndSessions) {
  EXPECT_EQ(MarkupRelayClient::Escape("AB2CDE"), "AB2CDE");
  EXPECT_EQ(MarkupRelayClient::Escape("AB C&D"), "AB%20C%26D");
  // Letters, digits and the four marks - . _ ~ stay as they are. Other characters are escaped byte
  // by byte, so é, two bytes in UTF-8, becomes two escapes.
  EXPECT_EQ(MarkupRelayClient::Escape("a-b.c_d~é"), "a-b.c_d~%C3%A9");
}

// ---- Connections to a scripted server ----

MarkupRelayTimeouts RelayTestTimeouts() {
  MarkupRelayTimeouts timeouts;
  // Long enough that a slow machine does not fail a test; tests about a timeout set their own
  // short value. Idle keeps its default here.
  timeouts.Connect = std::chrono::seconds(30);
  timeouts.Drain = std::chrono::seconds(30);
  return timeouts;
}

WebAddress RelayTestBase(const ScriptedWebSocketServer& server, const std::string& path = "") {
  // The address with the path must parse, since the result is dereferenced at once.
  return *WebAddress::Parse(server.Address() + path);
}

std::shared_ptr<IMarkupConnection> OpenForTest(MarkupConnectionResult result) {
  // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
  // function that returns one.
  EXPECT_TRUE(result.Ok()) << result.Error().value_or("");
  return std::move(result).Value();
}

TEST(MarkupRelayClientTest, HostPathReplacesTheBasePath) {
  ScriptedWebSocketServer server;
  MarkupRelayRecorder recorder;
  MarkupRelayClient client(RelayTestBase(server, "/some/path"), recorder.Log(), RelayTestTimeouts());
  auto connection = OpenForTest(SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), {})));
  // The whole path is replaced: nothing of /some/path is left in front of /ws/host.
  EXPECT_EQ(server.WaitForConnection(), "/ws/host");
  connection->Dispose();
  server.WaitForClose();
}

TEST(MarkupRelayClientTest, JoinCodeAndSessionAreEscaped) {
  ScriptedWebSocketServer server;
  MarkupRelayRecorder recorder;
  MarkupRelayClient client(RelayTestBase(server), recorder.Log(), RelayTestTimeouts());
  auto join =
      OpenForTest(SyncWait(client.JoinAsync("AB C&", recorder.Texts(), recorder.Pictures(), recorder.Closed(), {})));
  // Connections are numbered in the order they arrive. The join is complete before the resume
  // begins, so 0 and 1 are certain.
  EXPECT_EQ(server.WaitForConnection(0), "/ws/guest?code=AB%20C%26");
  auto resume =
      OpenForTest(SyncWait(client.ResumeAsync("0a1b", recorder.Texts(), recorder.Pictures(), recorder.Closed(), {})));
  EXPECT_EQ(server.WaitForConnection(1), "/ws/guest?session=0a1b");
  join->Dispose();
  resume->Dispose();
  server.WaitForClose(0);
  server.WaitForClose(1);
}

TEST(MarkupRelayClientTest, NoAnswerToTheUpgradeTimesOut) {
  // A listening socket that nobody accepts from: the connect succeeds, the upgrade never does.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays 0, so the system picks a free one, and getsockname reads it back for the
  // address below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string base = "ws://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  MarkupRelayRecorder recorder;
  MarkupRelayTimeouts timeouts;
  // The 200 ms here appear in both expected texts, so they must change together.
  timeouts.Connect = std::chrono::milliseconds(200);
  MarkupRelayClient client(*WebAddress::Parse(base), recorder.Log(), timeouts);
  const auto result = SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), {}));
  // Closed after the result is in: closing earlier could end the attempt with a connection error
  // in place of the timeout.
  close(listener);

  ASSERT_FALSE(result.Ok());
  // The caller gets a full sentence with the cause in brackets, while the log line puts the cause
  // after a colon and has no full stop.
  EXPECT_EQ(*result.Error(), "Could not reach the relay at " + base + " (no answer within 200 ms).");
  EXPECT_EQ(recorder.LogLines(),
            std::vector<std::string>{"Markup: could not reach the relay at " + base + ": no answer within 200 ms"});
}

TEST(MarkupRelayClientTest, BuiltInRelayFailsWithTheRelayText) {
  MarkupRelayRecorder recorder;
  testing::ScopedEnvironment environment({{"PELMORANT_MARKUP_RELAY", ""}});
  MarkupRelayClient client(MarkupRelayClient::FromEnvironment(recorder.Log()), recorder.Log(), RelayTestTimeouts());
  const auto result = SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), {}));
  ASSERT_FALSE(result.Ok());
  // Names under .invalid are reserved and do not resolve, so the connect fails with or without a
  // network. The cause in the brackets depends on the system, so the check stops before it.
  EXPECT_EQ(result.Error()->rfind("Could not reach the relay at wss://relay.pelmorant.invalid/ (", 0), 0u)
      << *result.Error();
}

TEST(MarkupRelayClientTest, CancellationEndsTheConnect) {
  MarkupRelayRecorder recorder;
  ScriptedWebSocketServer server;
  MarkupRelayClient client(RelayTestBase(server), recorder.Log(), RelayTestTimeouts());
  std::stop_source stop;
  // Requested before the connect starts, so the outcome does not depend on timing. The server is
  // there and would accept, which leaves the cancellation as the cause of the failure.
  stop.request_stop();
  const auto result = SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), stop.get_token()));
  ASSERT_FALSE(result.Ok());
  EXPECT_EQ(*result.Error(), "Could not reach the relay at " + server.Address() + "/ (the connect was cancelled).");
}

// A message of each kind at its limit is delivered; one byte more ends the connection.
struct RelayLimitCase {
  // Becomes part of the test's name, so it may hold just letters, digits and underscores.
  const char* Name;
  // Chooses JoinAsync over HostAsync, and with it the size limit for pictures and the callback
  // that reports the end.
  bool Guest;
  bool Binary;
  std::size_t Size;
  bool Delivered;  // else ignored (a host's picture) or, when Ends, the end
  bool Ends;
};

class MarkupRelayLimitTest : public ::testing::TestWithParam<RelayLimitCase> {};

TEST_P(MarkupRelayLimitTest, ReceivesUpToTheLimit) {
  const auto& row = GetParam();
  ScriptedWebSocketServer server;
  MarkupRelayRecorder recorder;
  MarkupRelayClient client(RelayTestBase(server), recorder.Log(), RelayTestTimeouts());
  auto connection = OpenForTest(
      row.Guest ? SyncWait(client.JoinAsync("ABCDEF", recorder.Texts(), recorder.Pictures(), recorder.Closed(), {}))
                : SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), {})));
  server.WaitForConnection();
  const std::string message(row.Size, 'x');
  if (row.Binary) {
    server.SendBinary(0, message);
  } else {
    server.SendText(0, message);
  }
  if (row.Ends) {
    if (row.Guest) {
      // 0 stands for an end without a close code from the relay; compare the 4404 a guest gets
      // when the relay does close.
      EXPECT_EQ(recorder.WaitForClosed(), 0);
    } else {
      EXPECT_EQ(recorder.WaitForHostEnded(), "the relay sent a message too large to read");
    }
    EXPECT_EQ(recorder.LogLines(), std::vector<std::string>{"Markup: the relay sent a message too large to read."});
    // Once the end is reported the connection takes no more messages, even if nobody disposed it.
    EXPECT_FALSE(connection->Send("{}"));
    return;
  }
  // A marker sent behind the message under test. Messages arrive in order, so once it is here the
  // earlier one has been dealt with and the connection has survived it. A text under test comes
  // first, hence two texts to wait for; a picture leaves the marker as the one text.
  server.SendText(0, "after");
  const auto texts = recorder.WaitForTexts(row.Binary ? 1 : 2);
  EXPECT_EQ(texts.back(), "after");
  if (row.Binary && row.Delivered) {
    const auto pictures = recorder.WaitForPictures(1);
    EXPECT_EQ(pictures[0].size(), row.Size);
  } else if (!row.Binary) {
    EXPECT_EQ(texts[0], message);
  }
  connection->Dispose();
  server.WaitForClose();
}

// Texts may have 256 KiB (262144 bytes) and a guest's pictures 8 MiB (8388608). A host has no use
// for pictures, yet its binary messages are still held to the 256 KiB: at the limit one is
// ignored, a byte over it ends the connection.
INSTANTIATE_TEST_SUITE_P(
    Limits, MarkupRelayLimitTest,
    ::testing::Values(RelayLimitCase{"TextAtLimit", true, false, 262144, true, false},
                      RelayLimitCase{"TextOverLimit", true, false, 262145, false, true},
                      RelayLimitCase{"HostTextOverLimit", false, false, 262145, false, true},
                      RelayLimitCase{"GuestPictureAtLimit", true, true, 8388608, true, false},
                      RelayLimitCase{"GuestPictureOverLimit", true, true, 8388609, false, true},
                      RelayLimitCase{"HostBinaryAtLimitIgnored", false, true, 262144, false, false},
                      RelayLimitCase{"HostBinaryOverLimit", false, true, 262145, false, true}),
    [](const ::testing::TestParamInfo<RelayLimitCase>& info) { return std::string(info.param.Name); });

TEST(MarkupRelayClientTest, CloseWithoutReasonGivesTheCode) {
  ScriptedWebSocketServer server;
  MarkupRelayRecorder recorder;
  MarkupRelayClient client(RelayTestBase(server), recorder.Log(), RelayTestTimeouts());
  auto connection =
      OpenForTest(SyncWait(client.JoinAsync("ABCDEF", recorder.Texts(), recorder.Pictures(), recorder.Closed(), {})));
  server.WaitForConnection();
  server.Close(0, 4404, "");
  // The guest's callback gets the code as sent. With an empty reason the log falls back to a
  // general sentence.
  EXPECT_EQ(recorder.WaitForClosed(), 4404);
  EXPECT_EQ(recorder.LogLines(), std::vector<std::string>{"Markup: the relay closed the connection."});
}

TEST(MarkupRelayClientTest, HostHearsTheRelaysReason) {
  ScriptedWebSocketServer server;
  MarkupRelayRecorder recorder;
  MarkupRelayClient client(RelayTestBase(server), recorder.Log(), RelayTestTimeouts());
  auto connection = OpenForTest(SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), {})));
  server.WaitForConnection();
  server.SendText(0, R"({"t":"room"})");
  server.Close(0, 4001, "the session ended");
  EXPECT_EQ(recorder.WaitForHostEnded(), "the session ended");
  // The text sent just before the close must still be delivered; the close does not overtake it.
  EXPECT_EQ(recorder.WaitForTexts(1), std::vector<std::string>{R"({"t":"room"})"});
}

TEST(MarkupRelayClientTest, DisposeSendsTheQueueThenStops) {
  ScriptedWebSocketServer server;
  MarkupRelayRecorder recorder;
  MarkupRelayClient client(RelayTestBase(server), recorder.Log(), RelayTestTimeouts());
  auto connection = OpenForTest(SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), {})));
  server.WaitForConnection();
  EXPECT_TRUE(connection->Send(R"({"t":"code"})"));
  // A picture between two texts keeps its place here, as no newer picture comes to replace it.
  EXPECT_TRUE(connection->SendPicture({1, 2, 3}));
  EXPECT_TRUE(connection->Send(R"({"t":"end"})"));
  connection->Dispose();
  // Refused from the moment Dispose returns, even though the earlier three may still be on their
  // way.
  EXPECT_FALSE(connection->Send(R"({"t":"late"})"));

  // The close frame follows the queue, so by now all three messages have been read by the server.
  EXPECT_EQ(server.WaitForClose(), std::make_pair(1000, std::string("stopped")));
  const auto received = server.WaitForMessages(0, 3);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].Bytes, R"({"t":"code"})");
  EXPECT_TRUE(received[1].Binary);
  EXPECT_EQ(received[1].Bytes, std::string("\x01\x02\x03"));
  EXPECT_EQ(received[2].Bytes, R"({"t":"end"})");
  // An end that this side asked for is neither reported to the callback nor logged.
  EXPECT_FALSE(recorder.Ended());
  EXPECT_TRUE(recorder.LogLines().empty());
}

struct QuitCase {
  const char* Name;
  bool Disposed;  // the connection was disposed before the client's end
};

class MarkupRelayQuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(MarkupRelayQuitTest, TheClientsEndSendsTheQueueThenStops) {
  ScriptedWebSocketServer server;
  MarkupRelayRecorder recorder;
  // Held by pointer so that the test can destroy the client at a chosen point and still look at
  // the server afterwards.
  auto client = std::make_unique<MarkupRelayClient>(RelayTestBase(server), recorder.Log(), RelayTestTimeouts());
  auto connection =
      OpenForTest(SyncWait(client->JoinAsync("AB2CDE", recorder.Texts(), recorder.Pictures(), recorder.Closed(), {})));
  server.WaitForConnection();
  const std::vector<std::string> queued{R"({"t":"down"})", R"({"t":"pts"})", R"({"t":"end"})"};
  for (const std::string& text : queued) EXPECT_TRUE(connection->Send(text));
  if (GetParam().Disposed) connection->Dispose();
  // The client outlives its connections: what holds one lets it go first, as the program does.
  connection.reset();

  // Destroying the client must send what is queued and then close with 1000, whether the
  // connection was disposed before or was still open.
  client.reset();

  server.WaitForEnd();
  std::vector<std::string> received;
  // The count of 0 asks for no further messages: WaitForEnd has already seen the connection end,
  // so the list is complete. Comparing it whole catches lost, repeated and reordered texts.
  for (const auto& message : server.WaitForMessages(0, 0)) received.push_back(message.Bytes);
  EXPECT_EQ(received, queued);
  EXPECT_EQ(server.WaitForClose(), std::make_pair(1000, std::string("stopped")));
  EXPECT_FALSE(recorder.Ended());
  EXPECT_TRUE(recorder.LogLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Connections, MarkupRelayQuitTest,
                         ::testing::Values(QuitCase{"Disposed", true}, QuitCase{"Open", false}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.Name); });

TEST(MarkupRelayClientTest, StalledLinkHitsTheQueueCap) {
  // A server that does not read lets the socket's buffers fill up, so that sent texts start to
  // wait in the client's queue.
  ScriptedWebSocketServer server({}, /*reading=*/false);
  MarkupRelayRecorder recorder;
  MarkupRelayClient client(RelayTestBase(server), recorder.Log(), RelayTestTimeouts());
  auto connection = OpenForTest(SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), {})));
  server.WaitForConnection();
  // The socket's buffers take a few MiB; beyond them the queue grows until it passes 16 MiB.
  const std::string text(1024 * 1024, 'x');
  bool refused = false;
  // Each round adds 1 MiB. The bound of 256 rounds ends the loop should the cap fail to refuse,
  // and the check below then reports it.
  for (int i = 0; i < 256 && !refused; ++i) refused = !connection->Send(text);
  EXPECT_TRUE(refused);
  // Passing the cap does more than refuse one text: it ends the connection, with the limit as the
  // reason.
  EXPECT_EQ(recorder.WaitForHostEnded(), "the connection failed (more than 16 MiB waited to be sent)");
}

TEST(MarkupRelayClientTest, SilentLinkEndsAsLost) {
  // A server that never reads never answers the client's pings either.
  ScriptedWebSocketServer server({}, /*reading=*/false);
  MarkupRelayRecorder recorder;
  auto timeouts = RelayTestTimeouts();
  // Short, so the silence is noticed soon. The test sends nothing itself, which keeps the queue
  // cap out of play.
  timeouts.Idle = std::chrono::milliseconds(300);
  MarkupRelayClient client(RelayTestBase(server), recorder.Log(), timeouts);
  auto connection = OpenForTest(SyncWait(client.HostAsync(recorder.Texts(), recorder.HostEnded(), {})));
  // Checks the start alone, leaving the detail in the brackets open.
  EXPECT_EQ(recorder.WaitForHostEnded().rfind("the connection was lost (", 0), 0u);
}

}  // namespace
}  // namespace pelmorant
