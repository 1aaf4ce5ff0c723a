/*
 * Sorts an encoder failure by the name of the FFmpeg call that failed; an unlisted call gives the
 * general reason.
 */
#include "engine/edit/EncodeFailure.h"

#include "platform/core/PlatformError.h"

namespace pelmorant {

const char* EncodeFailureReason(const PlatformError& error) {
  if (error.Call() == "avcodec_find_encoder_by_name") return "CodecNotFound";
  if (error.Call() == "avcodec_open2" || error.Call() == "av_hwframe_ctx_init") return "InvalidProfile";
  return "Unknown";
}

}  // namespace pelmorant
