#pragma once

#include <cstdint>
#include <span>

#include "model/frames/Nv12TextRenderer.h"

namespace pelmorant::SyntheticPattern {

// Draws the numbered test pattern of frame `n` into a 1920x1080 NV12 frame (pitch 1920): the
// text "Pelmorant test pattern" and "frame " + n on a dark blue card, a bright bar in the bottom
// fifth that moves 16 pixels a frame, and n's lowest 24 bits as squares along the top (bit 0 at
// the left, light when set). Drawing into a frame the renderer drew before and kept (see
// Nv12TextRenderer::Update) redraws only what moves.
void Render(Nv12TextRenderer& renderer, std::span<std::uint8_t> frame, std::uint64_t n);

}  // namespace pelmorant::SyntheticPattern
