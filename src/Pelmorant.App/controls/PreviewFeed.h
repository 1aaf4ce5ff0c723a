#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "model/feed/FrameReadStatus.h"
#include "platform/core/Threads.h"

namespace pelmorant {

class PelmorantEngine;

// The main window's camera picture: the thread "Pelmorant preview" reads the engine's Output
// Feed once a frame while the gate is set, converts it (and, when the live-over is wanted, the
// engine's kept live frame) into 960x540 BGRA buffers made once, and posts one picture at a time
// to the UI thread, skipping frames while one is still pending. The thread shares ownership of
// its buffers and of the engine, so Stop, not the owner's destruction, is what ends its reads.
class PreviewFeed {
 public:
  // Posts Present(status, live) to the UI thread; false when the post was refused.
  using Post = std::function<bool(FrameReadStatus status, bool live)>;
  using Log = std::function<void(const std::string&)>;

  // Starts the thread, idle until the gate is set; `now` gives monotonic ticks.
  PreviewFeed(Post post, Log log, std::function<std::int64_t()> now);
  // Stops the thread and waits for it.
  ~PreviewFeed();
  PreviewFeed(const PreviewFeed&) = delete;
  PreviewFeed& operator=(const PreviewFeed&) = delete;

  // Gives the thread its engine (none: it reads nothing) and tells it whether to keep the live frame.
  void Attach(std::shared_ptr<PelmorantEngine> engine);
  // Sets (the preview runs) or resets the gate; then updates the engine's LivePreviewWanted.
  void SetRunning(bool running);
  bool Running() const;
  // Follows the view model's "show me over the Stand-In"; updates the engine's LivePreviewWanted.
  void SetLiveOverWanted(bool wanted);

  // UI thread, inside Present: the converted pictures (960x540 BGRA), valid until Presented.
  std::span<const std::uint8_t> FeedPicture() const;
  std::span<const std::uint8_t> LivePicture() const;
  // UI thread, at the end of Present: the thread may write the buffers again.
  void Presented();

  // Stops the thread and waits for it (at quit); afterwards nothing is read. Idempotent.
  void Stop();

  // How many Output Feed reads happened so far.
  std::uint64_t Reads() const;

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared, const std::stop_token& stop);
  static void ReadOneFrame(Shared& shared);
  void UpdateLivePreviewWanted();

  std::shared_ptr<Shared> shared_;
  BoundedThread thread_;
};

}  // namespace pelmorant
