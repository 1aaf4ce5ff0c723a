#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

struct AVFormatContext;

namespace pelmorant {

// Our 100-nanosecond ticks as an FFmpeg time base, for rescaling stream times into them.
inline constexpr AVRational kTickTimeBase{1, 10'000'000};

// The container's start in ticks (0 when it gives none): times into the file count from here.
std::int64_t StartTicks(const AVFormatContext& input);

}  // namespace pelmorant
