#include "Pelmorant.Camera/OutputFeedSource.h"

#include <exception>
#include <optional>
#include <utility>

#include "Pelmorant.Camera/OutputFeedSectionCheck.h"
#include "model/core/ExceptionText.h"
#include "model/feed/OutputFeedName.h"
#include "model/feed/OutputFeedReader.h"
#include "model/frames/Nv12.h"
#include "model/time/Clocks.h"
#include "platform/core/PlatformError.h"
#include "platform/shm/SharedSection.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant {
namespace {

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

}  // namespace

OutputFeedSource::OutputFeedSource(std::optional<std::uint32_t> sessionId, std::optional<std::string> name,
                                   Clock monotonicNow)
    : path_(OutputFeedName::SectionPath(sessionId, name)),
      owner_(sessionId.value_or(0)),
      now_(monotonicNow ? std::move(monotonicNow) : Clock(MonotonicTicks)) {
  if (path_) name_ = std::move(name);
}

FrameReadStatus OutputFeedSource::Read(std::span<std::uint8_t> destination, int pitch, std::int64_t now) {
  const std::int64_t counter = now_();
  const bool mayReopen = counter >= nextReopen_;
  const bool silent = counter - lastFresh_ > kReopenInterval;
  if (mayReopen && (!mapping_ || silent)) {
    nextReopen_ = counter + kReopenInterval;
    Reopen();
  }
  if (mapping_) RefuseIfChanged();
  if (!mapping_) {
    // The destination is checked even when there is nothing to read.
    Nv12::ValidateDestination(destination, pitch);
    return refused_ ? FrameReadStatus::Invalid : FrameReadStatus::NoBuffer;
  }
  const FrameReadStatus status = OutputFeedReader::Read(mapping_->Span(), destination, pitch, now, WaitForWriter);
  if (status == FrameReadStatus::Fresh) lastFresh_ = counter;
  return status;
}

void OutputFeedSource::Reopen() {
  mapping_.reset();
  refused_ = false;
  if (!path_) {
    lastOpenError_ = "the camera was not given a valid session id and Output Feed name";
    return;
  }
  try {
    std::optional<SharedSection> section = SharedSection::Open(*name_, SharedAccess::ReadOnly);
    if (!section) throw PlatformError::NotFound("shm_open(/" + *name_ + ")");
    if (const auto problem = OutputFeedSectionCheck::Problem(section->Status(), owner_)) {
      Refuse(*problem);
      return;
    }
    mapping_.emplace(std::move(*section), SharedAccess::ReadOnly);
    lastOpenError_.reset();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const std::string text = ExceptionSimpleTypeName(error) + " " + ExceptionMessage(error);
    lastOpenError_ = "Output Feed section: " + ReplaceAll(ReplaceAll(text, *path_, "<name>"), *name_, "<name>");
  }
}

void OutputFeedSource::RefuseIfChanged() {
  if (const auto problem = OutputFeedSectionCheck::Problem(mapping_->Status(), owner_)) {
    mapping_.reset();
    Refuse(*problem);
  }
}

void OutputFeedSource::Refuse(const std::string& problem) {
  refused_ = true;
  lastOpenError_ = "Output Feed section refused: " + problem;
}

void OutputFeedSource::Dispose() {
  mapping_.reset();
  nextReopen_ = 0;
}

void OutputFeedSource::WaitForWriter() {
  WaitableTimer timer;
  timer.Wait(5'000);
}

}  // namespace pelmorant
