#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/markup/MarkupWire.h"

namespace pelmorant {

// Stops the fuzz run when a checked property does not hold.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// Every message a side would send reads back as a valid Markup message.
inline void RequireReadable(const std::vector<std::string>& outbox) {
  for (const std::string& text : outbox) Require(MarkupWire::Read(text, [](const MarkupElement&) { return true; }));
}

// Takes the choices of a generated run from the front of the fuzz input; 0 once it is used up.
class MarkupFuzzInput {
 public:
  explicit MarkupFuzzInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Empty() const { return bytes_.empty(); }
  std::uint32_t Byte() {
    if (bytes_.empty()) return 0;
    const std::uint32_t value = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return value;
  }
  std::uint32_t Below(std::uint32_t count) { return ((Byte() << 8) | Byte()) % count; }
  // A coordinate a little beyond 0..1 on both sides.
  double Fraction() { return Below(12'001) / 10'000.0 - 0.1; }
  std::string_view Raw(std::size_t most) {
    const std::size_t count = std::min<std::size_t>(Below(static_cast<std::uint32_t>(most)), bytes_.size());
    const auto* data = reinterpret_cast<const char*>(bytes_.data());
    bytes_ = bytes_.subspan(count);
    return {data, count};
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace pelmorant
