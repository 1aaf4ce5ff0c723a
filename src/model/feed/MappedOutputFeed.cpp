#include "model/feed/MappedOutputFeed.h"

#include <stdexcept>
#include <utility>

#include "model/feed/OutputFeedLayout.h"

namespace pelmorant {

MappedOutputFeed::MappedOutputFeed(SharedSection section, SharedAccess access)
    : section_(std::move(section)), view_(section_.Map(OutputFeedLayout::kSectionBytes, access)) {}

std::span<std::uint8_t> MappedOutputFeed::Span() const {
  if (disposed_) throw std::logic_error("Cannot access a disposed object: MappedOutputFeed.");
  return view_.Bytes();
}

void MappedOutputFeed::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  view_.Dispose();
  section_.Dispose();
}

}  // namespace pelmorant
