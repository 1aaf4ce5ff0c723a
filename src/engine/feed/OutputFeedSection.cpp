#include "engine/feed/OutputFeedSection.h"

#include <stdexcept>
#include <utility>

#include "model/core/ArgumentError.h"
#include "model/feed/OutputFeedLayout.h"
#include "model/feed/OutputFeedName.h"
#include "model/feed/OutputFeedReader.h"
#include "model/frames/Nv12Frame.h"
#include "model/time/Clocks.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {

OutputFeedSection::Clock OutputFeedSection::DefaultClock() {
  return [] { return UtcNowTicks(); };
}

OutputFeedSection::OutputFeedSection(std::string path, SharedSection creation, MappedOutputFeed view, Clock utcNow)
    : path_(std::move(path)), creation_(std::move(creation)), view_(std::move(view)), utcNow_(std::move(utcNow)) {}

OutputFeedSection::~OutputFeedSection() { Dispose(); }

std::unique_ptr<OutputFeedSection> OutputFeedSection::Create(const std::string& sectionName, Clock utcNow) {
  if (!OutputFeedName::IsValid(sectionName)) {
    throw ArgumentError("Not an Output Feed name: \"" + sectionName + "\".", "sectionName");
  }
  std::optional<SharedSection> creation;
  try {
    creation = SharedSection::CreateNew(sectionName, OutputFeedLayout::kSectionBytes);
  } catch (const PlatformError& error) {
    throw PlatformError("shm_open for the Output Feed", error.Code());
  }
  if (!creation) {
    throw std::runtime_error(
        "The Output Feed section already exists under this run's random name; it was not created by this Pelmorant "
        "and is never used.");
  }
  // A failure from here on releases the view and the creation handle, which removes the name.
  MappedOutputFeed view(creation->Duplicate(), SharedAccess::ReadWrite);
  OutputFeedWriter::Initialize(view.Span());
  return std::unique_ptr<OutputFeedSection>(
      new OutputFeedSection("/" + sectionName, std::move(*creation), std::move(view), std::move(utcNow)));
}

void OutputFeedSection::Write(const Nv12View& frame) {
  std::lock_guard guard(lock_);
  if (closed_) return;
  OutputFeedWriter::WriteFrame(view_.Span(), frame);
}

void OutputFeedSection::Write(std::span<const std::uint8_t> frame, std::int64_t timestamp) {
  if (frame.size() < kNv12LumaBytes) throw ArgumentOutOfRangeError("frame");
  Write(Nv12View::Unchecked(frame.first(kNv12LumaBytes), kNv12Pitch, frame.subspan(kNv12LumaBytes), kNv12Pitch,
                            kNv12Width, kNv12Height, timestamp));
}

FrameReadStatus OutputFeedSection::Read(std::span<std::uint8_t> destination) {
  std::lock_guard guard(lock_);
  if (closed_) return FrameReadStatus::NoBuffer;
  return OutputFeedReader::Read(view_.Span(), destination, kNv12Pitch, utcNow_());
}

void OutputFeedSection::Close() {
  std::lock_guard guard(lock_);
  closed_ = true;
}

void OutputFeedSection::Dispose() {
  std::lock_guard guard(lock_);
  closed_ = true;
  view_.Dispose();
  creation_.Dispose();
}

}  // namespace pelmorant
