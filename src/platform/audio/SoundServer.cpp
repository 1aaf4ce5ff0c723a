#include "platform/audio/SoundServer.h"

#include <pulse/pulseaudio.h>

#include <new>

#include <fmt/format.h>

namespace pelmorant {

SoundServerError::SoundServerError(std::string call, int code) : PlatformError(std::move(call), code, pa_strerror(code)) {}

std::string SoundServerError::Description() const {
  return fmt::format("0x{:08X} {}", static_cast<std::uint32_t>(Code()), pa_strerror(Code()));
}

bool SoundServerError::AccessDenied() const { return Code() == PA_ERR_ACCESS; }

bool SoundServerError::DeviceGone() const { return Code() == PA_ERR_NOENTITY || Code() == PA_ERR_KILLED; }

SoundServerError SoundServerError::NoEntity(std::string call) { return SoundServerError(std::move(call), PA_ERR_NOENTITY); }

namespace {

SoundSourceInfo DescribeSource(const pa_source_info& info) {
  return SoundSourceInfo{.Name = info.name ? info.name : "",
                         .Description = info.description ? info.description : "",
                         .IsMonitor = info.monitor_of_sink != PA_INVALID_INDEX,
                         .SampleFormat = pa_sample_format_to_string(info.sample_spec.format) ?: "",
                         .Rate = info.sample_spec.rate,
                         .Channels = info.sample_spec.channels};
}

// Collects the items of a list query until its end mark.
template <typename Info, typename Item>
struct SoundQueryList {
  std::vector<Item> Items;
  bool Ended = false;
  Item (*Describe)(const Info&);

  static void Add(pa_context*, const Info* info, int end, void* self) {
    auto& list = *static_cast<SoundQueryList*>(self);
    if (end) {
      list.Ended = true;
    } else if (info) {
      list.Items.push_back(list.Describe(*info));
    }
  }
};

SoundSinkInfo DescribeSink(const pa_sink_info& info) {
  return SoundSinkInfo{.Name = info.name ? info.name : "",
                       .Description = info.description ? info.description : "",
                       .MonitorSource = info.monitor_source_name ? info.monitor_source_name : ""};
}

}  // namespace

SoundServer::SoundServer(std::chrono::milliseconds timeout) : timeout_(timeout), loop_(pa_mainloop_new()) {
  if (!loop_) throw std::bad_alloc();
  context_ = pa_context_new(pa_mainloop_get_api(loop_), "Pelmorant");
  if (!context_) {
    pa_mainloop_free(loop_);
    throw std::bad_alloc();
  }
  try {
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) Fail("pa_context_connect");
    RunUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }, "pa_context_connect");
  } catch (...) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_mainloop_free(loop_);
    throw;
  }
}

SoundServer::~SoundServer() {
  pa_context_set_subscribe_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  pa_mainloop_free(loop_);
}

std::vector<SoundSourceInfo> SoundServer::Sources() {
  SoundQueryList<pa_source_info, SoundSourceInfo> list{.Describe = DescribeSource};
  Await(pa_context_get_source_info_list(context_, &decltype(list)::Add, &list), "pa_context_get_source_info_list");
  return std::move(list.Items);
}

std::optional<SoundSourceInfo> SoundServer::Source(const std::string& name) {
  SoundQueryList<pa_source_info, SoundSourceInfo> list{.Describe = DescribeSource};
  // An unknown name ends the query with an error mark; the connection goes on.
  Await(pa_context_get_source_info_by_name(context_, name.c_str(), &decltype(list)::Add, &list),
        "pa_context_get_source_info_by_name");
  if (list.Items.empty()) return std::nullopt;
  return list.Items.front();
}

std::optional<SoundSinkInfo> SoundServer::Sink(const std::string& name) {
  SoundQueryList<pa_sink_info, SoundSinkInfo> list{.Describe = DescribeSink};
  Await(pa_context_get_sink_info_by_name(context_, name.c_str(), &decltype(list)::Add, &list),
        "pa_context_get_sink_info_by_name");
  if (list.Items.empty()) return std::nullopt;
  return list.Items.front();
}

SoundServerDefaults SoundServer::Defaults() {
  SoundServerDefaults defaults;
  auto read = [](pa_context*, const pa_server_info* info, void* self) {
    auto& result = *static_cast<SoundServerDefaults*>(self);
    if (!info) return;
    result.DefaultSource = info->default_source_name ? info->default_source_name : "";
    result.DefaultSink = info->default_sink_name ? info->default_sink_name : "";
  };
  Await(pa_context_get_server_info(context_, read, &defaults), "pa_context_get_server_info");
  return defaults;
}

void SoundServer::WatchDefaultSink(std::function<void(const std::string&)> onChange) {
  onDefaultSink_ = std::move(onChange);
  auto changed = [](pa_context* context, pa_subscription_event_type_t, std::uint32_t, void* self) {
    auto report = [](pa_context*, const pa_server_info* info, void* server) {
      if (info) static_cast<SoundServer*>(server)->onDefaultSink_(info->default_sink_name ? info->default_sink_name : "");
    };
    if (pa_operation* query = pa_context_get_server_info(context, report, self)) pa_operation_unref(query);
  };
  pa_context_set_subscribe_callback(context_, changed, this);
  Await(pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr), "pa_context_subscribe");
}

void SoundServer::Iterate() {
  // One pass handles one batch of the connection's messages; go on while any came.
  for (int dispatched = 1; dispatched > 0;) {
    dispatched = pa_mainloop_iterate(loop_, 0, nullptr);
    if (dispatched < 0) Fail("pa_mainloop_iterate");
  }
}

void SoundServer::RunUntil(const std::function<bool()>& done, const char* call) {
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  while (!done()) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) Fail(call);
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw SoundServerError(call, PA_ERR_TIMEOUT);
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop_) < 0 ||
        pa_mainloop_dispatch(loop_) < 0) {
      Fail(call);
    }
  }
}

void SoundServer::Await(pa_operation* operation, const char* call) {
  if (!operation) Fail(call);
  try {
    RunUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, call);
  } catch (...) {
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    throw;
  }
  pa_operation_unref(operation);
}

void SoundServer::Fail(const char* call) const {
  const int code = pa_context_errno(context_);
  throw SoundServerError(call, code == PA_OK ? PA_ERR_CONNECTIONTERMINATED : code);
}

}  // namespace pelmorant
