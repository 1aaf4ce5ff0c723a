#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Executor.h"
#include "model/core/OneShotResult.h"
#include "model/markup/IMarkupPictures.h"
#include "model/markup/IMarkupRelay.h"

namespace pelmorant::testing {

// A relay connection that keeps what it was given to send, in order.
class FakeMarkupConnection final : public IMarkupConnection {
 public:
  bool Send(std::string text) override {
    std::lock_guard lock(mutex_);
    if (disposed_) return false;
    sent_.push_back(std::move(text));
    return true;
  }
  bool SendPicture(std::vector<std::uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    if (disposed_) return false;
    pictures_.push_back(std::move(bytes));
    return true;
  }
  void Dispose() override {
    std::lock_guard lock(mutex_);
    disposed_ = true;
  }

  std::vector<std::string> Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::vector<std::string> TakeSent() {
    std::lock_guard lock(mutex_);
    return std::exchange(sent_, {});
  }
  std::size_t PictureCount() const {
    std::lock_guard lock(mutex_);
    return pictures_.size();
  }
  bool Disposed() const {
    std::lock_guard lock(mutex_);
    return disposed_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> sent_;
  std::vector<std::vector<std::uint8_t>> pictures_;
  bool disposed_ = false;
};

// A relay whose connects the test answers: each call is kept with its callbacks, which the test
// calls as the relay's thread would. Unless `hold` is set, a connect succeeds at once with a new
// connection. Connects resume on `ui`.
class FakeMarkupRelay final : public IMarkupRelay {
 public:
  enum class Kind { Host, Join, Resume };

  struct Call {
    Kind What = Kind::Host;
    // The Join Code or the session id.
    std::string Argument;
    MarkupTextReceived Text;
    MarkupPictureReceived Picture;
    MarkupHostEnded Ended;
    MarkupGuestClosed Closed;
    OneShotResult<MarkupConnectionResult> Answer;
    std::shared_ptr<FakeMarkupConnection> Connection;
  };

  explicit FakeMarkupRelay(IExecutor& ui) : ui_(ui) {}

  Task<MarkupConnectionResult> HostAsync(MarkupTextReceived text, MarkupHostEnded ended, std::stop_token) override {
    auto call = std::make_shared<Call>();
    call->What = Kind::Host;
    call->Text = std::move(text);
    call->Ended = std::move(ended);
    return Connect(std::move(call));
  }
  Task<MarkupConnectionResult> JoinAsync(std::string joinCode, MarkupTextReceived text, MarkupPictureReceived picture,
                                         MarkupGuestClosed closed, std::stop_token) override {
    return Connect(GuestCall(Kind::Join, std::move(joinCode), std::move(text), std::move(picture), std::move(closed)));
  }
  Task<MarkupConnectionResult> ResumeAsync(std::string sessionId, MarkupTextReceived text,
                                           MarkupPictureReceived picture, MarkupGuestClosed closed,
                                           std::stop_token) override {
    return Connect(
        GuestCall(Kind::Resume, std::move(sessionId), std::move(text), std::move(picture), std::move(closed)));
  }

  // A held call succeeds with its connection, or fails with `failure`.
  void Answer(Call& call, std::optional<std::string> failure = std::nullopt) {
    if (failure) {
      call.Answer.Complete(MarkupConnectionResult::Fail(*failure));
    } else {
      call.Answer.Complete(MarkupConnectionResult::Success(call.Connection));
    }
  }

  Call& Last() { return *calls.back(); }

  bool hold = false;
  // Every connect that does not hold fails with this text while it is set.
  std::optional<std::string> failure;
  std::vector<std::shared_ptr<Call>> calls;

 private:
  static std::shared_ptr<Call> GuestCall(Kind kind, std::string argument, MarkupTextReceived text,
                                         MarkupPictureReceived picture, MarkupGuestClosed closed) {
    auto call = std::make_shared<Call>();
    call->What = kind;
    call->Argument = std::move(argument);
    call->Text = std::move(text);
    call->Picture = std::move(picture);
    call->Closed = std::move(closed);
    return call;
  }

  Task<MarkupConnectionResult> Connect(std::shared_ptr<Call> call) {
    call->Connection = std::make_shared<FakeMarkupConnection>();
    calls.push_back(call);
    if (!hold) Answer(*call, failure);
    return Wait(call, ui_);
  }
  static Task<MarkupConnectionResult> Wait(std::shared_ptr<Call> call, IExecutor& ui) {
    Task<MarkupConnectionResult> answer = call->Answer.WaitAsync(ui);
    co_return co_await std::move(answer);
  }

  IExecutor& ui_;
};

// A pictures service that counts the feeds it starts and their admissions.
class FakeMarkupPictures final : public IMarkupPictures {
 public:
  struct Feed final : IMarkupPictureFeed {
    void Admitted() override { ++admitted; }
    void Dispose() override { disposed = true; }
    int admitted = 0;
    bool disposed = false;
  };

  MarkupPictureFeedResult Start(std::shared_ptr<IMarkupConnection>, std::optional<CaptureCandidate> target) override {
    if (!target) return MarkupPictureFeedResult::Fail("Nothing was picked to share.");
    targets.push_back(*target);
    feeds.push_back(std::make_shared<Feed>());
    return MarkupPictureFeedResult::Success(feeds.back());
  }

  std::vector<CaptureCandidate> targets;
  std::vector<std::shared_ptr<Feed>> feeds;
};

}  // namespace pelmorant::testing
