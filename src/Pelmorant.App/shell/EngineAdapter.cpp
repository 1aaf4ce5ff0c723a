/*
 * Carries out the view models' engine requests that also need files, cameras or the program's
 * fixed overlay look. The asynchronous methods first move to the pool, do their blocking file or
 * camera work there, and then answer or call the engine. Image and pet overlays share
 * FitQuarterFrame for their size, and a source change goes through Camera and gets the same
 * background and framing objects each time. The setup stays fixed once the constructor has checked
 * it, so the methods read it without a lock.
 */
#include "Pelmorant.App/shell/EngineAdapter.h"

#include <algorithm>
#include <system_error>

#include "engine/background/BackgroundLiveSource.h"
#include "engine/live/CameraLiveSource.h"
#include "engine/live/ClipLiveSource.h"
#include "engine/live/LiveSourceChooser.h"
#include "engine/live/SyntheticLiveSource.h"
#include "model/core/ArgumentError.h"
#include "model/pets/PetLibrary.h"
#include "model/pets/PetManifest.h"
#include "platform/core/PlatformError.h"
#include "platform/picture/PictureCodec.h"
#include "platform/picture/PictureError.h"

namespace pelmorant {
namespace {

// What new overlays look like.
constexpr double kEngineAdapterOpacity = 1.0;
constexpr const char* kEngineAdapterTextColour = "#FFFFFF";
// The stored name of the program's font; drawing maps it to the desktop's UI family.
constexpr const char* kEngineAdapterTextFont = "Segoe UI";

// The picture's pixel size from its headers; a file that cannot be read as a picture gives the
// failure naming it.
Result<std::pair<std::int32_t, std::int32_t>> PictureSize(const std::filesystem::path& path) {
  using Size = Result<std::pair<std::int32_t, std::int32_t>>;
  const auto failed = [&](const std::string& message) {
    return Size::Fail("\"" + path.filename().string() + "\" could not be opened as an image: " + message);
  };
  try {
    // Failures of the three kinds caught below become a sentence for the user; another exception
    // passes on to the caller.
    const PictureInfo info = PictureCodec::Probe(path);
    return Size::Success({info.Width, info.Height});
  } catch (const PlatformError& error) {
    return failed(SystemMessage(error.Code()));
  } catch (const PictureError& error) {
    return failed(error.what());
  } catch (const std::filesystem::filesystem_error& error) {
    return failed(error.code().message());
  }
}

}  // namespace

EngineAdapter::EngineAdapter(Setup setup) : setup_(std::move(setup)) {
  // Checked once here, since the methods dereference or pass on these references without looking
  // again.
  if (!setup_.Engine) throw ArgumentError("Value cannot be null.", "engine");
  if (!setup_.Pool) throw ArgumentError("Value cannot be null.", "pool");
  if (!setup_.Cameras) throw ArgumentError("Value cannot be null.", "cameras");
  if (!setup_.Background) throw ArgumentError("Value cannot be null.", "background");
  if (!setup_.Framing) throw ArgumentError("Value cannot be null.", "framing");
}

Result<> EngineAdapter::StartRecording() { return Engine().StartRecording(); }

Result<ClipInfo> EngineAdapter::StopRecording() {
  Result<StoppedRecording> stopped = Engine().StopRecording(std::nullopt);
  if (!stopped.Ok()) return Result<ClipInfo>::Fail(*stopped.Error());
  return Result<ClipInfo>::Success(std::move(stopped).Value().Clip);
}

Result<Overlay> EngineAdapter::AddTextOverlay(const std::string& text, std::int32_t x, std::int32_t y, float size) {
  return Engine().AddTextOverlay(text, x, y, size, kEngineAdapterOpacity, kEngineAdapterTextColour,
                                 kEngineAdapterTextFont);
}

Task<Result<Overlay>> EngineAdapter::AddImageOverlayAsync(std::filesystem::path path, std::int32_t x, std::int32_t y) {
  // The path is a parameter by value because the coroutine outlives the call. It reads members
  // again after this point, so the adapter must live until the task is done.
  co_await ResumeOn(*setup_.Pool);
  const Result<std::pair<std::int32_t, std::int32_t>> size = PictureSize(path);
  if (!size.Ok()) co_return Result<Overlay>::Fail(*size.Error());
  const auto [width, height] = FitQuarterFrame(size.Value().first, size.Value().second);
  co_return Engine().AddImageOverlay(path, x, y, width, height, kEngineAdapterOpacity);
}

Task<Result<Overlay>> EngineAdapter::AddStarterPetAsync(std::string name, std::int32_t x, std::int32_t y,
                                                        std::optional<std::filesystem::path> startersFolder) {
  co_await ResumeOn(*setup_.Pool);
  // A caller's folder replaces the program's "pets". The result is the path of the installed
  // manifest, and that path, not a picture's, is what the overlay is made from.
  const Result<std::string> manifestPath =
      PetLibrary::Install(startersFolder.value_or(setup_.ProgramFolder / "pets"), name, setup_.DataFolder / "Pets");
  if (!manifestPath.Ok()) co_return Result<Overlay>::Fail(*manifestPath.Error());
  const Result<PetManifest> manifest = PetManifest::Load(manifestPath.Value());
  if (!manifest.Ok()) co_return Result<Overlay>::Fail(*manifest.Error());
  const auto [width, height] = FitQuarterFrame(manifest.Value().Width, manifest.Value().Height);
  co_return Engine().AddImageOverlay(manifestPath.Value(), x, y, width, height, kEngineAdapterOpacity);
}

Task<std::vector<std::string>> EngineAdapter::ListLiveSourcesAsync() {
  co_await ResumeOn(*setup_.Pool);
  // A test run offers one name and does not list the cameras.
  if (setup_.TestRun) {
    co_return std::vector<std::string>{setup_.TestClip ? ClipLiveSource::kName : SyntheticLiveSource::kName};
  }
  std::vector<std::string> names;
  for (const CameraDevice& device : CameraLiveSource::ListDevicesAsync(*setup_.Cameras)) names.push_back(device.Name);
  co_return LiveSourceChooser::OrderForListing(names);
}

std::shared_ptr<ILiveSource> EngineAdapter::Camera(const std::string& name) const {
  if (setup_.TestRun && setup_.TestClip) return std::make_shared<ClipLiveSource>(*setup_.TestClip);
  if (setup_.TestRun) return std::make_shared<SyntheticLiveSource>();
  return std::make_shared<CameraLiveSource>(setup_.Cameras, CameraLiveSource::RequestFor(name), setup_.AppLog);
}

Task<Result<>> EngineAdapter::ChangeLiveSourceAsync(std::string name) {
  co_await ResumeOn(*setup_.Pool);
  // The test sources are wrapped as well, so a test run goes through the same background and
  // framing objects as a camera.
  co_return Engine().ChangeLiveSourceAsync(
      std::make_shared<BackgroundLiveSource>(Camera(name), setup_.Background, setup_.Framing));
}

std::filesystem::path EngineAdapter::BackgroundModelFolder() {
  // Asked on each call, so a folder that changes during the run is found.
  return setup_.BackgroundModelFolder ? setup_.BackgroundModelFolder() : setup_.DataFolder / "AddOns";
}

std::pair<std::int32_t, std::int32_t> EngineAdapter::FitQuarterFrame(std::int32_t width, std::int32_t height) {
  // Without these checks a side of 0 would pass through the early return below unchanged: 0 x 300
  // would come back as it is.
  if (width < 1) throw ArgumentError("The width must be at least 1.", "width");
  if (height < 1) throw ArgumentError("The height must be at least 1.", "height");
  if (width <= kQuarterWidth && height <= kQuarterHeight) return {width, height};
  // The smaller scale wins; the products are exact in 64 bits, so a side the scale fits to the
  // frame's comes out whole rather than one short.
  const std::int64_t w = width, h = height;
  // Compares the two scales without dividing: the width sets the scale when 960 / w is at most 540
  // / h. A 4000 x 3000 picture gives 2880000 against 2160000, so the height sets it and the result
  // is 720 x 540.
  if (kQuarterWidth * h <= kQuarterHeight * w) {
    // The lower bound keeps a very flat picture from losing its height: 10000 x 5 gives 5 * 960 /
    // 10000 = 0, raised to 1.
    return {kQuarterWidth, static_cast<std::int32_t>(std::max<std::int64_t>(1, h * kQuarterWidth / w))};
  }
  return {static_cast<std::int32_t>(std::max<std::int64_t>(1, w * kQuarterHeight / h)), kQuarterHeight};
}

}  // namespace pelmorant
