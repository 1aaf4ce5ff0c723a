#pragma once

#include "engine/camera/PelmorantEngine.h"
#include "model/clips/ClipInfo.h"
#include "model/core/Result.h"

namespace pelmorant {

// The engine as the view models reach it, implemented by the program over its running engine:
// the engine object itself (its events, state and Clip operations) and the operations that the
// program carries out for the view models. Every operation but Engine blocks: call it on the
// thread pool.
class IPelmorantEngine {
 public:
  virtual ~IPelmorantEngine() = default;

  virtual PelmorantEngine& Engine() = 0;
  // The engine's recording start: none on success, else why not.
  virtual Result<> StartRecording() = 0;
  // Stops the recording and adds it to the Clip Library: the new Clip or why not.
  virtual Result<ClipInfo> StopRecording() = 0;
};

}  // namespace pelmorant
