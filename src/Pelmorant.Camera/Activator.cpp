#include "Pelmorant.Camera/Activator.h"

#include <exception>
#include <optional>
#include <sstream>
#include <string>

#include "Pelmorant.Camera/EventProvider.h"
#include "Pelmorant.Camera/MediaSource.h"
#include "model/camera/CameraHostProgram.h"
#include "model/feed/CameraIdentity.h"
#include "model/feed/OutputFeedName.h"
#include "platform/com/ComIds.h"
#include "platform/core/CommandLine.h"

namespace pelmorant {
namespace {

constexpr const char* kActivatorTrace = "Activator";
// What a trace writes in place of an Output Feed name.
constexpr const char* kNameInTrace = "<name>";

}  // namespace

Activator::Activator() {
  EventProvider::LogInfo("ctor commandLine:" + CommandLineForTrace(CurrentCommandLine()), ".ctor", kActivatorTrace);
  SetDefaultAttributes(Store());
}

void Activator::SetDefaultAttributes(IAttributes& attributes) {
  ThrowIfFailed(attributes.SetUInt32(ComIds::kProvideAssociatedCameraSources, 1), "SetUINT32");
  ThrowIfFailed(attributes.SetGuid(ComIds::kTransformClsid, CameraIdentity::kSourceClassId), "SetGUID");
}

std::string Activator::CommandLineForTrace(const std::string& commandLine) {
  std::istringstream words(commandLine);
  std::string result;
  bool nameFollows = false;
  for (std::string word; words >> word;) {
    const std::size_t slash = word.rfind('/');
    if (slash != std::string::npos) word = word.substr(slash + 1);
    if (nameFollows) {
      word = kNameInTrace;
    } else if (const std::size_t name = word.find(OutputFeedName::kPrefix); name != std::string::npos) {
      word = word.substr(0, name) + kNameInTrace;
    }
    nameFollows = word == CameraHostProgram::FeedArgument;
    if (!result.empty()) result += ' ';
    result += word;
  }
  return result;
}

HResult Activator::ActivateObject(const Guid& iid, void** object) {
  const std::string iidText = iid.ToString();
  EventProvider::LogInfo(iidText, "ActivateObject", kActivatorTrace);
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != ComIds::kMediaSourceEx && iid != ComIds::kMediaSource) {
    EventProvider::LogInfo(iidText + " => E_NOINTERFACE", "ActivateObject", kActivatorTrace);
    return E_NOINTERFACE;
  }
  try {
    std::optional<std::uint32_t> sessionId;
    if (std::uint32_t value = 0; Succeeded(Store().GetUInt32(CameraIdentity::SessionIdKey, &value))) {
      sessionId = value;
    }
    std::optional<std::string> name;
    if (std::string value; Succeeded(Store().GetString(CameraIdentity::OutputFeedNameKey, &value))) {
      name = std::move(value);
    }
    const std::string session = sessionId ? std::to_string(*sessionId) : "missing";
    if (OutputFeedName::SectionPath(sessionId, name)) {
      EventProvider::LogInfo("Output Feed attributes valid (session " + session + ")", "ActivateObject",
                             kActivatorTrace);
    } else {
      EventProvider::LogInfo("Output Feed attributes missing or malformed (session " + session + ", name " +
                                 (name ? "malformed" : "missing") + "): the camera will show the Placeholder",
                             "ActivateObject", kActivatorTrace);
    }
    const ComPtr<MediaSource> source = MediaSource::Create(sessionId, std::move(name));
    SetDefaultAttributes(source->Attributes());
    const HResult result = source->QueryInterface(iid, object);
    if (Failed(result)) EventProvider::LogInfo(iidText + " => E_NOINTERFACE", "ActivateObject", kActivatorTrace);
    return result;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    EventProvider::LogException(error, "ActivateObject", kActivatorTrace);
    return HResultOf(error);
  }
}

HResult Activator::ShutdownObject() {
  EventProvider::LogInfo("", "ShutdownObject", kActivatorTrace);
  return S_OK;
}

HResult Activator::DetachObject() {
  EventProvider::LogInfo("", "DetachObject", kActivatorTrace);
  return S_OK;
}

}  // namespace pelmorant
