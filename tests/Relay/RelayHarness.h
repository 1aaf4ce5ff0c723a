#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Relay/MarkupRelay.h"
#include "engine/markup/MarkupRelayClient.h"
#include "model/core/Task.h"
#include "platform/websocket/WebSocketServer.h"

namespace pelmorant::testing {

// The relay in-process on 127.0.0.1, on a free port, on several I/O threads.
class RelayUnderTest {
 public:
  explicit RelayUnderTest(std::optional<int> shard = std::nullopt, std::optional<std::string> trustedProxy = {})
      : relay_(RelayOptions(shard)),
        server_(Options(std::move(trustedProxy)), relay_) {}
  ~RelayUnderTest() {
    server_.Stop();
    relay_.Release();
  }

  std::uint16_t Port() const { return server_.Port(); }
  WebAddress Base() const { return *WebAddress::Parse("ws://127.0.0.1:" + std::to_string(Port())); }

 private:
  static MarkupRelayOptions RelayOptions(std::optional<int> shard) {
    MarkupRelayOptions options;
    options.PublicUrl = "https://relay.test";
    options.Shard = shard;
    return options;
  }
  static WebSocketServerOptions Options(std::optional<std::string> trustedProxy) {
    WebSocketServerOptions options;
    options.Limits = {.MaxText = MarkupRelay::kMaxText, .MaxBinary = MarkupRelay::kMaxPicture};
    options.TrustedProxy = std::move(trustedProxy);
    options.Threads = 4;  // sessions run in parallel, as in the program
    return options;
  }

  MarkupRelay relay_;
  WebSocketServer server_;
};

// One party's connection to the relay and everything it received, texts and pictures in one
// list in arrival order ("picture:" and the bytes for a picture). The callbacks share its record,
// so a late one finds it alive.
class RelayParty {
 public:
  // Opens as the host.
  static std::unique_ptr<RelayParty> Host(MarkupRelayClient& client) {
    auto party = std::make_unique<RelayParty>();
    party->Take(SyncWait(client.HostAsync(
        party->Texts(), [record = party->record_](std::string) { record->SetClosed(0); }, {})));
    return party;
  }
  // Opens as a guest with `code`.
  static std::unique_ptr<RelayParty> Guest(MarkupRelayClient& client, const std::string& code) {
    auto party = std::make_unique<RelayParty>();
    party->Take(SyncWait(client.JoinAsync(code, party->Texts(), party->Pictures(), party->Closed(), {})));
    return party;
  }
  // Comes back into the session `sessionId`.
  static std::unique_ptr<RelayParty> Resume(MarkupRelayClient& client, const std::string& sessionId) {
    auto party = std::make_unique<RelayParty>();
    party->Take(SyncWait(client.ResumeAsync(sessionId, party->Texts(), party->Pictures(), party->Closed(), {})));
    return party;
  }

  ~RelayParty() {
    if (connection_) connection_->Dispose();
  }

  void Send(const std::string& text) { EXPECT_TRUE(connection_->Send(text)); }
  void SendPicture(const std::string& bytes) {
    EXPECT_TRUE(connection_->SendPicture(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
  }
  // Ends the connection from this side.
  void Drop() { std::exchange(connection_, nullptr)->Dispose(); }

  // The `index`-th received message (0 first), once it has arrived.
  std::string Received(std::size_t index) {
    std::unique_lock lock(record_->Mutex);
    record_->Wait(lock, [&] { return record_->Messages.size() > index; });
    return record_->Messages[index];
  }
  nlohmann::json Json(std::size_t index) { return nlohmann::json::parse(Received(index)); }
  // The relay's close code (0: ended without one).
  std::int32_t WaitForClose() {
    std::unique_lock lock(record_->Mutex);
    record_->Wait(lock, [&] { return record_->Closed.has_value(); });
    return *record_->Closed;
  }
  std::size_t Count() {
    std::lock_guard lock(record_->Mutex);
    return record_->Messages.size();
  }

 private:
  struct Record {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Messages;
    std::optional<std::int32_t> Closed;

    void Add(std::string message) {
      {
        std::lock_guard lock(Mutex);
        Messages.push_back(std::move(message));
      }
      Changed.notify_all();
    }
    void SetClosed(std::int32_t code) {
      {
        std::lock_guard lock(Mutex);
        Closed = code;
      }
      Changed.notify_all();
    }
    template <typename Predicate>
    void Wait(std::unique_lock<std::mutex>& lock, Predicate predicate) {
      if (!Changed.wait_for(lock, std::chrono::seconds(60), predicate)) {
        ADD_FAILURE() << "the party waited in vain";
        throw std::runtime_error("waited in vain");
      }
    }
  };

  MarkupTextReceived Texts() {
    return [record = record_](std::string text) { record->Add(std::move(text)); };
  }
  MarkupPictureReceived Pictures() {
    return [record = record_](std::vector<std::uint8_t> bytes) {
      record->Add("picture:" + std::string(bytes.begin(), bytes.end()));
    };
  }
  MarkupGuestClosed Closed() {
    return [record = record_](std::int32_t code) { record->SetClosed(code); };
  }
  void Take(MarkupConnectionResult result) {
    ASSERT_TRUE(result.Ok()) << *result.Error();
    connection_ = std::move(result).Value();
  }

  std::shared_ptr<Record> record_ = std::make_shared<Record>();
  std::shared_ptr<IMarkupConnection> connection_;
};

}  // namespace pelmorant::testing
