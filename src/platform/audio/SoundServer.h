#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/PlatformError.h"

struct pa_context;
struct pa_mainloop;
struct pa_operation;

namespace pelmorant {

// A failed sound-server call: Code() is the server's error number (PA_ERR_*), the message its text.
class SoundServerError : public PlatformError {
 public:
  SoundServerError(std::string call, int code);

  // "0x" + the error number as eight upper-case hexadecimal digits + " " + the server's text.
  std::string Description() const;
  // The server refused for lack of permission (PA_ERR_ACCESS).
  bool AccessDenied() const;
  // No such device (PA_ERR_NOENTITY) or it went away (PA_ERR_KILLED).
  bool DeviceGone() const;
  // The error of a `call` that found no device of the name it was given.
  static SoundServerError NoEntity(std::string call);
};

// One source of the sound server (a microphone, or the monitor of an output).
struct SoundSourceInfo {
  std::string Name;
  std::string Description;
  bool IsMonitor = false;
  // The server's name of the sample format ("float32le", "s16le", ...), its rate and channels.
  std::string SampleFormat;
  std::uint32_t Rate = 0;
  std::uint32_t Channels = 0;
};

// One output (sink) of the sound server and the source that monitors it.
struct SoundSinkInfo {
  std::string Name;
  std::string Description;
  std::string MonitorSource;
};

struct SoundServerDefaults {
  std::string DefaultSource;
  std::string DefaultSink;
};

// A connection to the user's sound server (PulseAudio's native protocol; PULSE_SERVER chooses the
// server) on a main loop of its own that only the owning thread runs: nothing runs behind its
// back. Every wait gives up after the connection's timeout, so a silent server cannot hang it.
class SoundServer {
 public:
  // Connects, or throws SoundServerError ("pa_context_connect") after the timeout or a refusal.
  explicit SoundServer(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // Every source, in the server's order.
  std::vector<SoundSourceInfo> Sources();
  // The source or sink of that name, or nothing when the server has none.
  std::optional<SoundSourceInfo> Source(const std::string& name);
  std::optional<SoundSinkInfo> Sink(const std::string& name);
  SoundServerDefaults Defaults();

  // Calls `onChange` with the default output's name after each change of the server's settings;
  // it runs inside Iterate or RunUntil.
  void WatchDefaultSink(std::function<void(const std::string&)> onChange);

  // Runs everything due on the main loop without blocking.
  void Iterate();
  // Runs the main loop until `done` holds, or throws SoundServerError naming `call` (with
  // PA_ERR_TIMEOUT after the timeout, or the connection's error when it breaks).
  void RunUntil(const std::function<bool()>& done, const char* call);

  pa_context* Context() const { return context_; }

 private:
  // Waits for a query to finish; the operation is released on every way out.
  void Await(pa_operation* operation, const char* call);
  // Throws SoundServerError for `call` with the connection's last error.
  [[noreturn]] void Fail(const char* call) const;

  std::chrono::milliseconds timeout_;
  std::function<void(const std::string&)> onDefaultSink_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace pelmorant
