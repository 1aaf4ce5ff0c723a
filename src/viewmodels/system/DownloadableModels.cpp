/*
 * Links the models' rows in the system check to functions that test for, download and remove their
 * files. Attach builds a ModelControl per model, and AttachRow adds its Verdict function and hands
 * it to the row with the same feature name. The work happens later, when those functions are
 * called, so they carry copies of what they need. The executor is the exception: it is held as a
 * bare pointer and must outlive them. A text model's download installs the runtime first, then the
 * model.
 */
#include "viewmodels/system/DownloadableModels.h"

#include <algorithm>

#include "model/models/ModelDownloader.h"
#include "model/models/PhotoModels.h"
#include "platform/process/Programs.h"
#include "viewmodels/system/SystemCheck.h"

namespace pelmorant::DownloadableModels {
namespace {

namespace fs = std::filesystem;

// Takes the control by value because it fills in Verdict, which PhotoControl and TextControl leave
// null, before sharing the finished control as const.
void AttachRow(std::span<const std::shared_ptr<SystemCheckRow>> rows, const std::string& feature,
               const std::function<SystemFacts()>& measure, ModelControl control) {
  const auto row = std::ranges::find_if(rows, [&](const auto& each) { return each->Feature() == feature; });
  if (row == rows.end()) return;
  // Measures anew on each call, so the answer reflects a download or removal made since the row
  // was built. It gives none if no verdict carries this feature name.
  control.Verdict = [measure, feature]() -> std::optional<SystemVerdict> {
    for (SystemVerdict& verdict : SystemCheck::Verdicts(measure())) {
      if (verdict.Feature == feature) return std::move(verdict);
    }
    return std::nullopt;
  };
  (*row)->SetControl(std::make_shared<const ModelControl>(std::move(control)));
}

// A photo model's download, as a coroutine of its own that owns its arguments.
Task<std::optional<std::string>> DownloadPhotoAsync(ModelFile file, std::shared_ptr<const HttpClient> client,
                                                    DownloadProgress progress, std::stop_token cancel,
                                                    IExecutor& pool) {
  // The client is passed as a reference; the shared pointer in this coroutine's frame keeps it
  // alive across the await.
  const Result<fs::path> done =
      co_await ModelDownloader::EnsureAsync(std::move(file), *client, std::move(progress), std::move(cancel), pool);
  co_return done.Error();
}

ModelControl PhotoControl(const ModelFile& file, const Services& services) {
  return ModelControl{
      .IsInstalled = [file] { return ModelDownloader::Missing(file) == 0; },
      .Download =
          [file, client = services.Client, pool = services.Pool](DownloadProgress progress, std::stop_token cancel) {
            // The lambda isn't a coroutine itself. It passes copies to one, so the download
            // survives even if the control holding this lambda is destroyed meanwhile.
            return DownloadPhotoAsync(file, client, std::move(progress), std::move(cancel), *pool);
          },
      .Remove = [file] { return DeleteFile(file).Error(); },
      .Verdict = nullptr};
}

ModelControl TextControl(const TextCatalog& catalog, const TextModel& model, const Services& services,
                         const fs::path& supportFolder) {
  // A text model counts as installed when both its file and the catalog's runtime are there, so
  // losing the runtime makes it downloadable again.
  return ModelControl{
      .IsInstalled = [catalog,
                      model] { return ModelDownloader::Missing(model.File) == 0 && catalog.Runtime().IsInstalled(); },
      .Download =
          [catalog, model, client = services.Client, pool = services.Pool, supportFolder](DownloadProgress progress,
                                                                                          std::stop_token cancel) {
            return DownloadTextAsync(catalog, model, client, supportFolder, std::move(progress), std::move(cancel),
                                     *pool);
          },
      .Remove =
          [catalog, model, stop = services.StopTextServer] {
            // Calling an empty std::function throws, so an unset StopTextServer is replaced by a
            // function that does nothing.
            return catalog
                .Remove(
                    model, stop ? stop : [] {})
                .Error();
          },
      .Verdict = nullptr};
}

// Reports the fraction f of a part of `size` bytes that follows `before` bytes as its share of
// `total` bytes; the last part's end is exactly 1.
DownloadProgress PartOf(DownloadProgress progress, double before, double size, double total) {
  // With a runtime of 100 bytes and a model of 300, total is 400: the runtime's end reports 0.25,
  // and the model's half reports (0.5 x 300 + 100) / 400 = 0.625.
  return [progress = std::move(progress), before, size, total](double f) {
    if (progress) progress((f * size + before) / total);
  };
}

}  // namespace

void Attach(std::span<const std::shared_ptr<SystemCheckRow>> rows, const TextCatalog& textCatalog, Services services) {
  const fs::path supportFolder = services.RuntimeSupportFolder.value_or(CurrentProgram().parent_path() / "llama-crt");
  // This name and the next must match the features in SystemCheck::Verdicts letter for letter; a
  // mismatch leaves the row without a control and reports nothing.
  AttachRow(rows, "Photo: Remove background", services.Measure, PhotoControl(PhotoModels::BiRefNet(), services));
  AttachRow(rows, "Photo: Remove area", services.Measure, PhotoControl(PhotoModels::Lama(), services));
  for (const TextModel& model : textCatalog.All()) {
    AttachRow(rows, model.Feature, services.Measure, TextControl(textCatalog, model, services, supportFolder));
  }
}

Task<std::optional<std::string>> DownloadTextAsync(TextCatalog textCatalog, TextModel model,
                                                   std::shared_ptr<const HttpClient> client,
                                                   std::optional<fs::path> runtimeSupportFolder,
                                                   DownloadProgress progress, std::stop_token cancel, IExecutor& pool) {
  // Both sizes are read before the first download, since Missing falls to 0 once a piece is
  // installed and the shares would then be wrong.
  const auto runtime = static_cast<double>(textCatalog.Runtime().Missing());
  const auto file = static_cast<double>(ModelDownloader::Missing(model.File));
  // At least 1, so PartOf doesn't divide by zero when nothing is missing.
  const double total = std::max(1.0, runtime + file);
  // The token and the progress function are copied here because the second download uses them too;
  // the support folder has its last use and is moved.
  const Result<> installed = co_await textCatalog.Runtime().EnsureAsync(*client, PartOf(progress, 0.0, runtime, total),
                                                                        cancel, std::move(runtimeSupportFolder), pool);
  // Without the runtime the model can't count as installed, so its download isn't started.
  if (!installed.Ok()) co_return installed.Error();
  const Result<fs::path> downloaded =
      co_await ModelDownloader::EnsureAsync(model.File, *client, PartOf(progress, runtime, file, total), cancel, pool);
  co_return downloaded.Error();
}

Result<> DeleteFile(const ModelFile& modelFile) {
  std::error_code error;
  // Removing a file that isn't there sets no error, so a repeated removal succeeds. The error_code
  // overload reports a failure here instead of throwing.
  fs::remove(modelFile.Path, error);
  if (!error) return Result<>::Success();
  return Result<>::Fail("Could not remove " + modelFile.Name +
                        ": it is in use. Restart Pelmorant, then remove it before using it.");
}

}  // namespace pelmorant::DownloadableModels
