#pragma once

#include "platform/com/Activation.h"
#include "platform/com/AttributesForwarder.h"
#include "platform/com/ComObject.h"

namespace pelmorant {

// The camera's one creatable class. The camera service copies the virtual camera's attributes
// into it (the session id and the Output Feed name under the CameraIdentity keys) and then
// asks it for the media source, which reads that feed. Its attribute methods forward to a store
// of its own.
class Activator final : public AttributesForwarder<ComObject<IActivate>> {
 public:
  // Makes the store and writes the default attributes; traces the hosting command line.
  Activator();

  // Writes the two attributes every store of the camera carries: the camera service may pair
  // the source with associated cameras (1), and the class id of the activator. Throws on a
  // failed write.
  static void SetDefaultAttributes(IAttributes& attributes);

  HResult ActivateObject(const Guid& iid, void** object) override;
  HResult ShutdownObject() override;
  HResult DetachObject() override;

  // The hosting process's command line with every argument that holds a path cut to its last
  // part and every Output Feed name (the argument after "--feed-name", or any word holding the
  // name's prefix from there on) written as "<name>", so that neither a folder of the user nor
  // the section's name reaches a trace.
  static std::string CommandLineForTrace(const std::string& commandLine);
};

}  // namespace pelmorant
