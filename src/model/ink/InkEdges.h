#pragma once

#include <cstdint>

namespace pelmorant {

// Edges of a monitor, as flags: those that hold an auto-hidden taskbar stay clickable.
enum class InkEdges : std::int32_t {
  None = 0,
  Left = 1,
  Top = 2,
  Right = 4,
  Bottom = 8,
};

constexpr InkEdges operator|(InkEdges a, InkEdges b) {
  return static_cast<InkEdges>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

// True when `edges` holds `edge`.
constexpr bool HasEdge(InkEdges edges, InkEdges edge) {
  return (static_cast<std::int32_t>(edges) & static_cast<std::int32_t>(edge)) != 0;
}

}  // namespace pelmorant
