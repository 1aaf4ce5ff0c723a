/*
 * Turns a picked display or window into a running picture feed. Start opens a capture item, gives
 * it to ScreenPictures with two callbacks that send text and pictures over the connection, and
 * wraps the result in a Feed that the caller owns. A missing target, an item that cannot be opened
 * and a failed start each come back as a failed result with a message.
 */
#include "Pelmorant.App/services/MarkupPicturesService.h"

#include <utility>

#include "engine/markup/ScreenPictures.h"
#include "platform/core/PlatformError.h"
#include "platform/layered/DesktopScale.h"
#include "platform/screen/CaptureItem.h"

namespace pelmorant {

// Dropping the feed ends the pictures too, so Dispose reaches pictures_ a second time when the
// owner has already called it.
MarkupPicturesService::Feed::~Feed() { Dispose(); }

void MarkupPicturesService::Feed::Admitted() { pictures_->Admitted(); }

void MarkupPicturesService::Feed::Dispose() { pictures_->Dispose(); }

MarkupPictureFeedResult MarkupPicturesService::Start(std::shared_ptr<IMarkupConnection> connection,
                                                     std::optional<CaptureCandidate> target) {
  if (!target) return MarkupPictureFeedResult::Fail("Nothing was picked to share.");
  const bool display = target->Target.IsDisplay();
  const std::string name = target->Target.Name.value_or("");
  std::shared_ptr<CaptureItem> item;
  try {
    item = CaptureItem::Open(target->Handle, display ? CaptureItemKind::Display : CaptureItemKind::Window);
  } catch (const PlatformError& error) {
    return MarkupPictureFeedResult::Fail("'" + name + "' cannot be shared now: " + error.what());
  }
  // X11 has one scale for the whole desktop, the same on every monitor.
  const auto scale = static_cast<float>(ReadDesktopScale());
  // Both callbacks hold the connection by shared pointer, so it lives at least as long as they do.
  auto started = ScreenPictures::Start(
      std::move(item), scale, [connection](std::string text) { connection->Send(std::move(text)); },
      [connection](std::vector<std::uint8_t> bytes) { connection->SendPicture(std::move(bytes)); }, log_);
  if (!started.Ok()) return MarkupPictureFeedResult::Fail(*started.Error());
  log_(std::string("Markup: sending pictures of ") + (display ? "the display" : "the window") + " '" + name + "'.");
  return MarkupPictureFeedResult::Success(std::make_shared<Feed>(std::move(started).Value()));
}

}  // namespace pelmorant
