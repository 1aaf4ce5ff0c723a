#pragma once

#include <functional>

struct pa_stream;

namespace pelmorant {

class SoundServer;

// True once the stream has failed or ended.
bool SoundStreamEnded(pa_stream* stream);

// Runs `connect` (a pa_stream_connect_* call, returning its result) and waits until the stream
// runs. On a failure it disconnects and releases the stream, then throws SoundServerError naming
// `call`.
void ConnectSoundStream(SoundServer& server, pa_stream* stream, const char* call, const std::function<int()>& connect);

}  // namespace pelmorant
