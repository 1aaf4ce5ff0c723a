#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/edit/EditComposition.h"
#include "model/core/Event.h"
#include "model/core/PixelSize.h"
#include "model/time/TimeSpan.h"
#include "platform/core/Threads.h"

namespace pelmorant {

enum class PreviewPlayerState { None, Opening, Playing, Paused };

// Why a source did not open or stopped playing: a file that cannot be read, a failed decode, or
// anything else.
enum class PreviewFailure { Unknown, DecodingError, SourceNotSupported };
const char* PreviewFailureName(PreviewFailure failure);

// What the player shows: a composition rendered at a frame size (even, positive).
struct PreviewSource {
  EditComposition Composition;
  PixelSize FrameSize;
};

// One shown picture: opaque BGRA (BT.709, studio range expanded) of Size, rows Size.Width x 4
// bytes apart, and the time on the composition it shows.
struct PreviewPicture {
  PixelSize Size;
  TimeSpan Time{};
  std::vector<std::uint8_t> Bgra;
};

// `picture` scaled down, keeping its shape, to fit within `bound` (at least 1 x 1); as it is when
// it fits already or the bound has no area.
PixelSize PictureWithin(PixelSize picture, PixelSize bound);

// The video editor's preview player. A thread "Pelmorant edit preview" renders the source's
// pictures with its sound: while playing it paces pictures at 30 a second by the sound output's
// played position (the monotonic clock while no sound plays) and sends the sound to the default
// output, unless muted; without a sound server it plays silently and logs that once. Pausing and
// seeking drop queued sound. Events are raised on that thread, outside any lock. Every call is
// thread-safe and returns at once (the thread carries the work out); after Close nothing happens.
class PreviewPlayer {
 public:
  using LogFunction = std::function<void(const std::string&)>;

  explicit PreviewPlayer(LogFunction log = {});
  // Closes.
  ~PreviewPlayer();
  PreviewPlayer(const PreviewPlayer&) = delete;
  PreviewPlayer& operator=(const PreviewPlayer&) = delete;

  // Opens a source (state Opening, then Paused at time 0 with MediaOpened, or None with
  // MediaFailed), or with none empties the player (state None).
  void SetSource(std::optional<PreviewSource> source);
  bool HasSource() const;

  void Play();
  void Pause();

  TimeSpan Position() const;
  // Moves to `position` (clamped to the source's length) and shows the picture there, then
  // raises SeekCompleted. Seeks asked for while one is carried out collapse into the latest.
  void SetPosition(TimeSpan position);

  bool IsMuted() const;
  void SetMuted(bool muted);

  PreviewPlayerState State() const;

  // Pictures are published no larger than `bound` (the view's device pixels), so a large frame
  // costs no more to show than the view; a bound without area publishes them at frame size. A
  // paused picture is shown again at the new size.
  void SetPictureBound(PixelSize bound);

  // The latest picture, or none before the first; it stays valid for its holder.
  std::shared_ptr<const PreviewPicture> LatestPicture() const;

  // Stops the thread and waits for it (unless called from it, e.g. inside an event handler);
  // later calls do nothing. The thread shares what it touches, so nothing is freed under it.
  void Close();
  bool IsClosed() const;

  Event<>& MediaOpened();
  Event<PreviewFailure, std::string>& MediaFailed();
  Event<>& StateChanged();
  Event<>& MediaEnded();
  Event<>& SeekCompleted();
  Event<>& PictureReady();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  BoundedThread thread_;
};

}  // namespace pelmorant
