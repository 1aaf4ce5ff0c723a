#pragma once

#include <memory>
#include <optional>

#include "model/core/Result.h"
#include "model/markup/IMarkupRelay.h"
#include "model/screen/CaptureCandidate.h"

namespace pelmorant {

// The running pictures of the shared screen for one host session. Used on the UI thread.
class IMarkupPictureFeed {
 public:
  virtual ~IMarkupPictureFeed() = default;
  // A guest was let in: the next due picture goes out even when nothing changed, after "aspect".
  virtual void Admitted() = 0;
  // Stops the pictures; nothing is sent once it returned.
  virtual void Dispose() = 0;
};

using MarkupPictureFeedResult = Result<std::shared_ptr<IMarkupPictureFeed>>;

// Starts the pictures of the host's shared display or window over its relay connection.
class IMarkupPictures {
 public:
  virtual ~IMarkupPictures() = default;
  // The running feed, or the reason it cannot run.
  virtual MarkupPictureFeedResult Start(std::shared_ptr<IMarkupConnection> connection,
                                        std::optional<CaptureCandidate> target) = 0;
};

}  // namespace pelmorant
