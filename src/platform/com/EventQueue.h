#pragma once

#include "platform/com/MediaInterfaces.h"

namespace pelmorant {

// A new media event.
ComPtr<IMediaEvent> CreateMediaEvent(std::uint32_t type, const Guid& extendedType, HResult status,
                                     const PropValue& value);

// A new event queue: events in the order queued; a blocking GetEvent waits for the next one; a
// BeginGetEvent (one at a time, else MF_E_MULTIPLE_BEGIN) calls its callback on the
// asynchronous callback thread once an event waits, and EndGetEvent hands that event over.
// After Shutdown every event call returns MF_E_SHUTDOWN, and waiting calls end with it; a
// second Shutdown succeeds quietly.
ComPtr<IMediaEventQueue> CreateEventQueue();

}  // namespace pelmorant
