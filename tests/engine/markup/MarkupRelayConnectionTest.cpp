/*
 * Checks how MarkupRelayConnection orders, replaces and drops waiting messages, without a network.
 * GatedRelaySocket records each send and holds its completion callback, so further messages pile
 * up in the connection until the test calls Release or fails the send by hand. Callbacks run on
 * the test's own thread, which makes the order of steps exact. The recorder must outlive the
 * connection, whose end callback refers to it.
 */
#include "engine/markup/MarkupRelayConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/markup/MarkupRelayRecorder.h"

namespace pelmorant {
namespace {

// A socket whose sends finish only when the test lets them: the link is busy until then.
class GatedRelaySocket final : public WebSocket {
 public:
  struct Sent {
    WebSocketMessageKind Kind;
    std::string Bytes;
  };

  void Start(std::shared_ptr<WebSocketEvents>) override {}
  void Send(WebSocketMessageKind kind, std::span<const std::uint8_t> bytes, WebSocketDone done) override {
    // Copies the bytes, as the span belongs to the caller. There is one slot for the callback, so
    // the connection must have no more than one send under way.
    sent.push_back({kind, std::string(bytes.begin(), bytes.end())});
    pending = std::move(done);
  }
  void Close(std::int32_t code, std::string reason, WebSocketDone done) override {
    closed = std::to_string(code) + " " + reason;
    done(std::nullopt);
  }
  void Abort() override { aborted = true; }
  void AbortAfter(std::chrono::milliseconds) override {}
  // Runs the work at once on the calling thread, so its effects are there when the call returns.
  void Post(std::function<void()> work) override { work(); }
  const std::string& PeerAddress() const override { return peer; }

  // Finishes the send on its way, which starts the next.
  void Release() { std::exchange(pending, nullptr)(std::nullopt); }

  std::vector<Sent> sent;
  // Emptied before it is called, because finishing one send can start the next and fill it again
  // from inside the call.
  WebSocketDone pending;
  std::string closed;
  bool aborted = false;
  std::string peer = "127.0.0.1";
};

std::shared_ptr<MarkupRelayConnection> GatedConnection(const std::shared_ptr<GatedRelaySocket>& socket,
                                                       testing::MarkupRelayRecorder& recorder) {
  return MarkupRelayConnection::Open(
      socket, recorder.Texts(), recorder.Pictures(),
      [&recorder](std::int32_t, const std::string& reason) { recorder.HostEnded()(reason); }, recorder.Log(),
      std::chrono::seconds(5));
}

TEST(MarkupRelayConnectionTest, OnlyTheNewestWaitingPictureLeavesAndTextsKeepTheirPlace) {
  auto socket = std::make_shared<GatedRelaySocket>();
  testing::MarkupRelayRecorder recorder;
  auto connection = GatedConnection(socket, recorder);
  // Leaves at once and occupies the link, so the four messages after it have to wait. Picture 3
  // replaces 1 and 2 and goes behind "aspect".
  ASSERT_TRUE(connection->Send("busy"));
  ASSERT_TRUE(connection->SendPicture({1}));
  ASSERT_TRUE(connection->Send("aspect"));
  ASSERT_TRUE(connection->SendPicture({2}));
  ASSERT_TRUE(connection->SendPicture({3}));
  socket->Release();
  socket->Release();
  socket->Release();

  ASSERT_EQ(socket->sent.size(), 3u);
  EXPECT_EQ(socket->sent[0].Bytes, "busy");
  EXPECT_EQ(socket->sent[1].Kind, WebSocketMessageKind::Text);
  EXPECT_EQ(socket->sent[1].Bytes, "aspect");
  EXPECT_EQ(socket->sent[2].Kind, WebSocketMessageKind::Binary);
  EXPECT_EQ(socket->sent[2].Bytes, std::string("\x03"));
}

TEST(MarkupRelayConnectionTest, DisposeDrainsThenCloses) {
  auto socket = std::make_shared<GatedRelaySocket>();
  testing::MarkupRelayRecorder recorder;
  auto connection = GatedConnection(socket, recorder);
  ASSERT_TRUE(connection->Send("a"));
  ASSERT_TRUE(connection->Send("b"));
  connection->Dispose();
  EXPECT_FALSE(connection->Send("c"));
  // "a" is still on its way and "b" waits, so the close has to wait too. The first Release sends
  // "b", the second finishes it and lets the close go.
  EXPECT_TRUE(socket->closed.empty());
  socket->Release();
  socket->Release();
  EXPECT_EQ(socket->closed, "1000 stopped");
  ASSERT_EQ(socket->sent.size(), 2u);
  EXPECT_FALSE(recorder.Ended());
}

TEST(MarkupRelayConnectionTest, FailedSendEndsOnceAndDropsTheQueue) {
  auto socket = std::make_shared<GatedRelaySocket>();
  testing::MarkupRelayRecorder recorder;
  auto connection = GatedConnection(socket, recorder);
  ASSERT_TRUE(connection->Send("a"));
  ASSERT_TRUE(connection->Send("b"));
  // An error text in place of nullopt fails the send of "a"; "b" is dropped unsent.
  std::exchange(socket->pending, nullptr)(std::string("Broken pipe"));
  EXPECT_EQ(recorder.WaitForHostEnded(), "the connection failed (Broken pipe)");
  EXPECT_TRUE(socket->aborted);
  EXPECT_EQ(socket->sent.size(), 1u);
  EXPECT_FALSE(connection->Send("c"));
  // A loss reported after the end must add no second log line.
  connection->OnLost("later");
  EXPECT_EQ(recorder.LogLines(), std::vector<std::string>{"Markup: the connection failed (Broken pipe)."});
}

}  // namespace
}  // namespace pelmorant
