#include "platform/com/EventQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/com/ComObject.h"

namespace pelmorant {
namespace {

constexpr Guid kNoGuid{};

std::uint32_t TypeOf(IMediaEvent* event) {
  std::uint32_t type = 0;
  event->GetType(&type);
  return type;
}

// A callback that hands its result to the test through a promise.
class Callback final : public ComObject<IAsyncCallback> {
 public:
  HResult Invoke(IAsyncResult* result) override {
    Called.set_value(ComPtr<IAsyncResult>(result));
    return S_OK;
  }
  std::promise<ComPtr<IAsyncResult>> Called;
};

TEST(EventQueueTest, EventsComeOutInTheOrderQueuedWithTheirValues) {
  const auto queue = CreateEventQueue();
  ComPtr<IMediaEvent> event;
  EXPECT_EQ(queue->GetEvent(kEventNoWait, event.Put()), MF_E_NO_EVENTS_AVAILABLE);
  EXPECT_EQ(queue->QueueEventParamVar(MESourceStarted, kNoGuid, S_OK, std::uint64_t{42}), S_OK);
  EXPECT_EQ(queue->QueueEventParamVar(MEStreamStarted, kNoGuid, E_FAIL, {}), S_OK);
  ASSERT_EQ(queue->GetEvent(kEventNoWait, event.Put()), S_OK);
  EXPECT_EQ(TypeOf(event.Get()), MESourceStarted);
  PropValue value;
  EXPECT_EQ(event->GetValue(&value), S_OK);
  EXPECT_EQ(std::get<std::uint64_t>(value), 42u);
  ASSERT_EQ(queue->GetEvent(0, event.Put()), S_OK);
  EXPECT_EQ(TypeOf(event.Get()), MEStreamStarted);
  HResult status = S_OK;
  EXPECT_EQ(event->GetStatus(&status), S_OK);
  EXPECT_EQ(status, E_FAIL);
}

TEST(EventQueueTest, ABlockingGetWaitsForTheNextEventAndEndsAtShutdown) {
  const auto queue = CreateEventQueue();
  auto first = std::async(std::launch::async, [&] {
    ComPtr<IMediaEvent> event;
    const HResult result = queue->GetEvent(0, event.Put());
    return Succeeded(result) ? TypeOf(event.Get()) : 0u;
  });
  queue->QueueEventParamVar(MEMediaSample, kNoGuid, S_OK, {});
  EXPECT_EQ(first.get(), MEMediaSample);

  auto second = std::async(std::launch::async, [&] {
    ComPtr<IMediaEvent> event;
    return queue->GetEvent(0, event.Put());
  });
  EXPECT_EQ(queue->Shutdown(), S_OK);
  EXPECT_EQ(second.get(), MF_E_SHUTDOWN);
  ComPtr<IMediaEvent> event;
  EXPECT_EQ(queue->GetEvent(kEventNoWait, event.Put()), MF_E_SHUTDOWN);
  EXPECT_EQ(queue->QueueEventParamVar(MEMediaSample, kNoGuid, S_OK, {}), MF_E_SHUTDOWN);
  EXPECT_EQ(queue->Shutdown(), S_OK);  // a second shutdown succeeds quietly
}

TEST(EventQueueTest, BeginGetEventCallsBackOnAnotherThreadAndEndGetEventHandsTheEventOver) {
  const auto queue = CreateEventQueue();
  const auto callback = MakeCom<Callback>();
  auto called = callback->Called.get_future();
  const auto state = CreateEventQueue();  // any object serves as the state
  ASSERT_EQ(queue->BeginGetEvent(callback.Get(), state.Get()), S_OK);
  EXPECT_EQ(queue->BeginGetEvent(callback.Get(), nullptr), MF_E_MULTIPLE_BEGIN);
  queue->QueueEventParamVar(MENewStream, kNoGuid, S_OK, {});
  const ComPtr<IAsyncResult> result = called.get();
  ComPtr<IUnknown> gotState;
  EXPECT_EQ(result->GetState(gotState.Put()), S_OK);
  EXPECT_EQ(gotState.Get(), static_cast<IUnknown*>(state.Get()));
  ComPtr<IMediaEvent> event;
  ASSERT_EQ(queue->EndGetEvent(result.Get(), event.Put()), S_OK);
  EXPECT_EQ(TypeOf(event.Get()), MENewStream);
  EXPECT_EQ(queue->EndGetEvent(result.Get(), event.Put()), E_INVALIDARG);
}

TEST(EventQueueTest, AWaitingBeginHearsOfTheShutdown) {
  const auto queue = CreateEventQueue();
  const auto callback = MakeCom<Callback>();
  auto called = callback->Called.get_future();
  ASSERT_EQ(queue->BeginGetEvent(callback.Get(), nullptr), S_OK);
  queue->Shutdown();
  EXPECT_EQ(called.get()->GetStatus(), MF_E_SHUTDOWN);
  EXPECT_EQ(queue->BeginGetEvent(callback.Get(), nullptr), MF_E_SHUTDOWN);
}

}  // namespace
}  // namespace pelmorant
