// pelmorant-camera-host: the stand-in for the platform's camera service. It loads the camera
// media source library registered on this machine, activates a source for one Output Feed,
// drives its stream and writes every frame to the v4l2loopback device labelled "Pelmorant"
// (or to --sink), until SIGTERM or SIGINT. It also registers and unregisters the library, as
// the camera installation asks. The command line is described in HostOptions.h.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CameraHost/CameraLibrary.h"
#include "CameraHost/CameraService.h"
#include "CameraHost/FrameSinks.h"
#include "CameraHost/HostOptions.h"
#include "model/feed/CameraIdentity.h"
#include "platform/core/RuntimeFolder.h"
#include "platform/core/StopSignals.h"

using namespace pelmorant;

namespace {

std::unique_ptr<IFrameSink> MakeSink(const HostOptions& options) {
  if (options.SinkPath) return std::make_unique<FileFrameSink>(*options.SinkPath);
  if (const auto device = V4l2LoopbackOutput::Find(LoopbackFrameSink::kLabel)) {
    std::fprintf(stderr, "pelmorant-camera-host: writing to %s\n", device->c_str());
    return std::make_unique<LoopbackFrameSink>(*device);
  }
  std::fprintf(stderr, "pelmorant-camera-host: no v4l2loopback device labelled \"%s\"; frames are dropped\n",
               LoopbackFrameSink::kLabel);
  return std::make_unique<DiscardingFrameSink>();
}

int Serve(const HostOptions& options) {
  const std::unique_ptr<IFrameSink> sink = MakeSink(options);
  CameraLibrary library(CameraLibrary::RegisteredPath(CameraIdentity::kSourceClassId), CameraIdentity::kSourceClassId);
  CameraService service(library.ActivateSource(options.SessionId, options.FeedName));
  service.Start();
  std::fprintf(stderr, "pelmorant-camera-host: serving the camera\n");
  // A stop signal stops the source, which ends the run below; so does a failing sink.
  std::jthread stopper([&service](std::stop_token stop) {
    while (!stop.stop_requested()) {
      if (StopSignals::WaitForOne(std::chrono::milliseconds(100))) {
        service.Stop();
        return;
      }
    }
  });
  std::exception_ptr failure;
  const std::uint64_t frames = service.Run([&](ISample& sample) {
    if (failure) return;
    try {
      WriteSample(sample, *sink);
    } catch (...) {
      failure = std::current_exception();
      stopper.request_stop();
      service.Stop();
    }
  });
  stopper.request_stop();
  stopper.join();
  service.Shutdown();
  std::fprintf(stderr, "pelmorant-camera-host: stopped after %llu frames\n", static_cast<unsigned long long>(frames));
  if (failure) std::rethrow_exception(failure);
  return 0;
}

// Registers or unregisters the library: exit code 0 on success, else 1 with the code.
int Register(const HostOptions& options) {
  const CameraLibrary library(options.Library, CameraIdentity::kSourceClassId);
  const HResult result = options.Task == HostOptions::Action::Register ? library.RegisterServer()
                                                                        : library.UnregisterServer();
  if (Succeeded(result)) return 0;
  std::fprintf(stderr, "pelmorant-camera-host: %s failed: %s\n",
               options.Task == HostOptions::Action::Register ? "DllRegisterServer" : "DllUnregisterServer",
               HResultText(result).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  StopSignals::Block();
  StopSignals::IgnoreBrokenPipes();
  HostOptions options;
  try {
    options = HostOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), Session::CurrentId());
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "pelmorant-camera-host: %s\n%s\n", error.what(), HostOptions::kUsage);
    return 2;
  }
  try {
    return options.Task == HostOptions::Action::Serve ? Serve(options) : Register(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pelmorant-camera-host: %s\n", error.what());
    return 1;
  }
}
