#pragma once

#include <cstdint>

#include "Pelmorant.Camera/TraceText.h"
#include "platform/com/MediaInterfaces.h"

namespace pelmorant {

// Implements IKsControl for an object of the camera that supports no kernel-streaming property,
// method or event set: every call is traced under the object's trace source, returns 0 bytes
// and HRESULT_ERROR_SET_NOT_FOUND. `Base` is the object's base whose interfaces include
// IKsControl.
template <typename Base>
class KsControlRefusals : public Base {
 public:
  HResult KsProperty(const KsIdentifier* property, std::uint32_t propertyLength, void*, std::uint32_t dataLength,
                     std::uint32_t* bytesReturned) override {
    return TraceText::KsUnsupported("Property", property, propertyLength, dataLength, bytesReturned, "KsProperty",
                                    traceSource_);
  }
  HResult KsMethod(const KsIdentifier* method, std::uint32_t methodLength, void*, std::uint32_t dataLength,
                   std::uint32_t* bytesReturned) override {
    return TraceText::KsUnsupported("Method", method, methodLength, dataLength, bytesReturned, "KsMethod",
                                    traceSource_);
  }
  HResult KsEvent(const KsIdentifier* event, std::uint32_t eventLength, void*, std::uint32_t dataLength,
                  std::uint32_t* bytesReturned) override {
    return TraceText::KsUnsupported("Event", event, eventLength, dataLength, bytesReturned, "KsEvent", traceSource_);
  }

 protected:
  // `traceSource` is the object's class name in trace lines, e.g. "MediaSource".
  explicit KsControlRefusals(const char* traceSource) : traceSource_(traceSource) {}

 private:
  const char* traceSource_;
};

}  // namespace pelmorant
