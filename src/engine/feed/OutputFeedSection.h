#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "model/feed/FrameReadStatus.h"
#include "model/feed/MappedOutputFeed.h"
#include "model/feed/OutputFeedWriter.h"
#include "model/frames/Nv12View.h"
#include "platform/shm/SharedSection.h"

namespace pelmorant {

// The application's end of the Output Feed: creates the shared-memory section for one engine
// run (owner-only access), writes the header, takes every composed frame from the tick and
// hands frames back to the application's own readers. One lock orders writes and in-process
// reads; readers in other processes rely on the section's sequence counter.
class OutputFeedSection {
 public:
  using Clock = std::function<std::int64_t()>;

  // Creates the section "/" + sectionName. Throws ArgumentError for a name that is not an
  // Output Feed name, std::runtime_error when an object of that name already exists (it is left
  // untouched), PlatformError when the system refuses; a failure leaves nothing behind.
  // `utcNow` is the reading clock (UTC ticks).
  static std::unique_ptr<OutputFeedSection> Create(const std::string& sectionName, Clock utcNow = DefaultClock());

  ~OutputFeedSection();
  OutputFeedSection(const OutputFeedSection&) = delete;
  OutputFeedSection& operator=(const OutputFeedSection&) = delete;

  // Writes one frame stamped with its UTC time; does nothing once closed.
  void Write(const Nv12View& frame);

  // The same for one contiguous pitch-1920 frame: luma is its first 2,073,600 bytes.
  void Write(std::span<const std::uint8_t> frame, std::int64_t timestamp);

  // Lets `fill(frame)` write one frame straight into the section (3,110,400 bytes, pitch 1920,
  // luma then chroma), then publishes it stamped `utcTicks`; does nothing once closed. Readers in
  // other processes see the write in progress until it is published; `fill` must not throw.
  template <typename Fill>
  void WriteInPlace(std::int64_t utcTicks, Fill&& fill) {
    std::lock_guard guard(lock_);
    if (closed_) return;
    fill(OutputFeedWriter::BeginFrame(view_.Span()));
    OutputFeedWriter::EndFrame(view_.Span(), utcTicks);
  }

  // Copies the newest frame into a pitch-1920 buffer; NoBuffer once closed (the buffer untouched).
  FrameReadStatus Read(std::span<std::uint8_t> destination);

  // Stops writes and reads; the view stays mapped and the section in existence.
  void Close();

  // Closes, unmaps the view and releases the section, whose name then disappears. Once.
  void Dispose();

  // "/" + the section name.
  const std::string& Path() const { return path_; }

 private:
  OutputFeedSection(std::string path, SharedSection creation, MappedOutputFeed view, Clock utcNow);
  static Clock DefaultClock();

  std::string path_;
  SharedSection creation_;
  MappedOutputFeed view_;
  Clock utcNow_;
  std::mutex lock_;
  bool closed_ = false;
};

}  // namespace pelmorant
