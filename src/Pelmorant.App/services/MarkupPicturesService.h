#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/markup/IMarkupPictures.h"

namespace pelmorant {

class ScreenPictures;

// Starts the pictures of the host's chosen display or window: a capture item of the target, sent
// at the desktop's scale through the host connection by a ScreenPictures.
class MarkupPicturesService final : public IMarkupPictures {
 public:
  using Log = std::function<void(const std::string&)>;

  // The running ScreenPictures of one host session.
  class Feed final : public IMarkupPictureFeed {
   public:
    explicit Feed(std::shared_ptr<ScreenPictures> pictures) : pictures_(std::move(pictures)) {}
    ~Feed() override;
    void Admitted() override;
    void Dispose() override;

   private:
    std::shared_ptr<ScreenPictures> pictures_;
  };

  explicit MarkupPicturesService(Log log) : log_(std::move(log)) {}

  MarkupPictureFeedResult Start(std::shared_ptr<IMarkupConnection> connection,
                                std::optional<CaptureCandidate> target) override;

 private:
  Log log_;
};

}  // namespace pelmorant
