/*
 * Gives the stored size of a sample, by which PcmConverter steps through device bytes, and a
 * format's readable text for messages.
 */
#include "model/audio/PcmFormat.h"

#include "model/core/Result.h"

namespace pelmorant {

std::int32_t BytesPerSample(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::Int16:
      return 2;
    case SampleEncoding::Int24:
      return 3;
    default:
      return 4;
  }
}

std::string PcmFormat::ToString() const {
  return std::to_string(SampleRate) + " Hz, " + std::to_string(Channels) + " ch, " + detail::TextForm(Encoding);
}

}  // namespace pelmorant
