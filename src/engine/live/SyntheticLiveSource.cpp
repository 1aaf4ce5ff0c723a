#include "engine/live/SyntheticLiveSource.h"

#include <exception>
#include <future>
#include <optional>
#include <vector>

#include "engine/live/FrameSchedule.h"
#include "engine/live/SyntheticPattern.h"
#include "model/core/ExceptionText.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/Nv12TextRenderer.h"

namespace pelmorant {

SyntheticLiveSource::SyntheticLiveSource() : state_(std::make_shared<State>()) {}

SyntheticLiveSource::~SyntheticLiveSource() { DisposeAsync(); }

Result<> SyntheticLiveSource::StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) {
  delivery_ = std::make_shared<LiveDelivery>(std::move(onFrame), std::move(onFailure));
  auto ready = std::make_shared<std::promise<Result<>>>();
  std::future<Result<>> started = ready->get_future();
  // The thread owns everything it uses, so it may outlive this source's disposal.
  thread_ = BoundedThread("Pelmorant synthetic Live Source", ThreadPriority::AboveNormal,
                          [state = state_, delivery = delivery_, ready](std::stop_token stop) {
                            std::optional<Nv12TextRenderer> renderer;
                            try {
                              renderer.emplace(96.0f);
                            } catch (const std::exception& error) {
                              ready->set_value(Result<>::Fail(error.what()));
                              return;
                            }
                            ready->set_value(Result<>::Success());
                            try {
                              // Drawn into when the engine lends no buffer.
                              std::vector<std::uint8_t> own(kNv12FrameBytes);
                              FrameSchedule schedule;
                              while (!stop.stop_requested()) {
                                if (!state->Stalled.load()) {
                                  delivery->DrawFrame(own, [&](std::span<std::uint8_t> frame, bool kept) {
                                    if (!kept) renderer->Forget(frame);
                                    SyntheticPattern::Render(*renderer, frame, state->Delivered);
                                  });
                                  ++state->Delivered;
                                }
                                schedule.WaitForNext(stop);
                              }
                            } catch (...) {
                              delivery->Failure("Synthetic source failed: " + DescribeException(std::current_exception()));
                            }
                          });
  return started.get();
}

void SyntheticLiveSource::DisposeAsync() {
  thread_.StopAndWait();
  if (delivery_) delivery_->CutOff();
}

}  // namespace pelmorant
