#pragma once

namespace pelmorant {

class PlatformError;

// Why an encoder could not be set up or run, in the words the media jobs' messages use:
// "CodecNotFound" (no such encoder), "InvalidProfile" (it refused the settings) or "Unknown".
const char* EncodeFailureReason(const PlatformError& error);

}  // namespace pelmorant
