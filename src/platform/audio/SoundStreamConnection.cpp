#include "platform/audio/SoundStreamConnection.h"

#include <pulse/pulseaudio.h>

#include "platform/audio/SoundServer.h"

namespace pelmorant {

bool SoundStreamEnded(pa_stream* stream) {
  const pa_stream_state_t state = pa_stream_get_state(stream);
  return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

void ConnectSoundStream(SoundServer& server, pa_stream* stream, const char* call, const std::function<int()>& connect) {
  try {
    if (connect() < 0) throw SoundServerError(call, pa_context_errno(server.Context()));
    server.RunUntil(
        [&] {
          if (SoundStreamEnded(stream)) throw SoundServerError(call, pa_context_errno(server.Context()));
          return pa_stream_get_state(stream) == PA_STREAM_READY;
        },
        call);
  } catch (...) {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    throw;
  }
}

}  // namespace pelmorant
