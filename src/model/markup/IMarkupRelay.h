#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "model/core/Result.h"
#include "model/core/Task.h"

namespace pelmorant {

// One open relay connection. Send and SendPicture queue and never block; any thread may call
// them. Dispose sends what is queued, then closes; no end is reported after it.
class IMarkupConnection {
 public:
  virtual ~IMarkupConnection() = default;
  // Queues one JSON markup message; false once the connection no longer takes messages.
  virtual bool Send(std::string text) = 0;
  // Queues one encoded picture; of several waiting pictures only the newest is sent.
  virtual bool SendPicture(std::vector<std::uint8_t> bytes) = 0;
  virtual void Dispose() = 0;
};

using MarkupConnectionResult = Result<std::shared_ptr<IMarkupConnection>>;
using MarkupTextReceived = std::function<void(std::string text)>;
using MarkupPictureReceived = std::function<void(std::vector<std::uint8_t> bytes)>;
// A host connection's end: the reason text.
using MarkupHostEnded = std::function<void(std::string reason)>;
// A guest connection's end: the relay's close code, 0 when there was none.
using MarkupGuestClosed = std::function<void(std::int32_t code)>;

// The relay as the main view model sees it. Each operation gives the open connection or the
// failure's text, and never throws for network failures. Callbacks run on the client's own
// thread, one at a time, never on the caller's.
class IMarkupRelay {
 public:
  virtual ~IMarkupRelay() = default;
  virtual Task<MarkupConnectionResult> HostAsync(MarkupTextReceived text, MarkupHostEnded ended,
                                                 std::stop_token cancel) = 0;
  virtual Task<MarkupConnectionResult> JoinAsync(std::string joinCode, MarkupTextReceived text,
                                                 MarkupPictureReceived picture, MarkupGuestClosed closed,
                                                 std::stop_token cancel) = 0;
  virtual Task<MarkupConnectionResult> ResumeAsync(std::string sessionId, MarkupTextReceived text,
                                                   MarkupPictureReceived picture, MarkupGuestClosed closed,
                                                   std::stop_token cancel) = 0;
};

}  // namespace pelmorant
