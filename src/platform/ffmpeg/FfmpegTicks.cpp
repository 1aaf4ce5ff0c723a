#include "platform/ffmpeg/FfmpegTicks.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace pelmorant {

std::int64_t StartTicks(const AVFormatContext& input) {
  return input.start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(input.start_time, AV_TIME_BASE_Q, kTickTimeBase);
}

}  // namespace pelmorant
