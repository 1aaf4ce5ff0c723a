#include "model/feed/MappedOutputFeed.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "model/feed/OutputFeedLayout.h"

namespace pelmorant {

MappedOutputFeed::MappedOutputFeed(SharedSection section, SharedAccess access)
    : section_(std::move(section)), view_(section_.Map(OutputFeedLayout::kSectionBytes, access)) {}

std::span<std::uint8_t> MappedOutputFeed::Span() const {
  const std::uint64_t held = Status().Size;
  const std::span<std::uint8_t> bytes = view_.Bytes();
  return bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), held)));
}

SharedObjectStatus MappedOutputFeed::Status() const {
  if (disposed_) throw std::logic_error("Cannot access a disposed object: MappedOutputFeed.");
  return section_.Status();
}

void MappedOutputFeed::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  view_.Dispose();
  section_.Dispose();
}

}  // namespace pelmorant
