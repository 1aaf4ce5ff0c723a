/*
 * Judges what this machine can run and puts it into words. ThisComputer gathers the facts,
 * Verdicts turns them into a verdict per feature, Run wraps the verdicts as rows in the same
 * order, and Notice names the rows that fall short. Rows for models go down one ladder: too little
 * disk space gives No, too little memory gives Limited, and otherwise the answer is Yes. Because
 * judging is separate from measuring, Verdicts can be run again on fresh facts at any time.
 */
#include "viewmodels/system/SystemCheck.h"

#include <algorithm>

#include "model/core/Rounding.h"
#include "model/models/ModelsFolder.h"
#include "model/models/PhotoModels.h"
#include "viewmodels/shell/PlatformText.h"

namespace pelmorant::SystemCheck {
namespace {

// Download sizes and free space are told in decimal units, memory in binary ones; mixing the two
// would skew a figure by about 5 to 7 percent.
constexpr std::int64_t kMegabyte = 1'000'000;
constexpr std::int64_t kGigabyte = 1'000'000'000;
constexpr std::int64_t kGibibyte = std::int64_t{1} << 30;
// Serves as both the limit for the background row and the figure quoted in its text, so the two
// can't drift apart.
constexpr std::int64_t kBackgroundModelMemory = 13 * kGibibyte;

// A number of tenths as "0.#": "8" for 80, "1.2" for 12.
std::string TenthsText(std::int64_t tenths) {
  const std::string whole = std::to_string(tenths / 10);
  return tenths % 10 == 0 ? whole : whole + "." + std::to_string(tenths % 10);
}

// Whole megabytes rounded up, at least one.
std::string Megabytes(std::int64_t bytes) {
  // Adding one byte less than a megabyte makes the division round up: 1,000,001 bytes gives "2
  // MB", and exactly 1,000,000 gives "1 MB".
  return std::to_string(std::max<std::int64_t>(1, (bytes + kMegabyte - 1) / kMegabyte)) + " MB";
}

// Megabytes below a gigabyte, else gigabytes to a tenth (halves away from zero).
std::string Download(std::int64_t bytes) {
  if (bytes < kGigabyte) return Megabytes(bytes);
  // Adding half a tenth rounds to the nearest tenth: 1,250,000,000 bytes becomes 13 tenths, "1.3
  // GB". Just below the limit, 999,999,999 bytes still reads "1000 MB".
  return TenthsText((bytes + kGigabyte / 20) / (kGigabyte / 10)) + " GB";
}

// Binary gigabytes cut to a tenth: 15.97 gives "15.9" (memory sizes stay far below 2^59 bytes).
std::string Gigabytes(std::int64_t bytes) { return TenthsText(bytes * 10 / kGibibyte); }

// Binary gigabytes rounded to a whole number, halves to even.
std::string WholeGigabytes(std::int64_t bytes) {
  return std::to_string(static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(bytes) / kGibibyte)));
}

// Free space is cut to whole megabytes while Megabytes rounds up, so even a shortfall of one byte
// shows: 5,000,001 needed with 5,000,000 free reads 6 MB against 5 MB.
std::string NoSpaceNote(const std::string& download, std::int64_t free) {
  return "Needs a " + download + " download, and this " + PlatformText::Computer() + " has " +
         std::to_string(free / kMegabyte) + " MB free. Free up space first.";
}

// Nothing to download never lacks space, and neither does a disk whose free space is unknown. Free
// space equal to the download is enough.
bool LacksSpace(const SystemFacts& facts, std::int64_t missing) {
  return missing > 0 && facts.FreeDiskBytes && *facts.FreeDiskBytes < missing;
}

// The order of the tests matters: a model that can't be stored is a No however much memory there
// is. The feature name is moved in whichever return is taken, so it must not be read after that.
SystemVerdict ModelRow(const SystemFacts& facts, std::string feature, std::int64_t missing, std::int64_t size,
                       std::int64_t need, const std::string& note) {
  if (LacksSpace(facts, missing))
    return {std::move(feature), Support::No, NoSpaceNote(Megabytes(missing), *facts.FreeDiskBytes)};
  // With a need of 0, as the "Photo: Remove area" row passes, this holds for any amount of memory
  // and the row is never Limited.
  if (facts.MemoryBytes >= need) {
    const std::string download = missing == 0 ? "Downloaded (" + Megabytes(size) + ")."
                                              : "Needs a " + Megabytes(missing) + " download the first time.";
    return {std::move(feature), Support::Yes, download + " " + note};
  }
  return {std::move(feature), Support::Limited,
          "Used about " + Gigabytes(need) + " GB of memory when measured; this " + PlatformText::Computer() + " has " +
              Gigabytes(facts.MemoryBytes) + " GB, so it may be very slow or fail."};
}

std::string SentenceSpeed(double secondsPerSentence) {
  // Rounded to whole seconds but not below one: 0.3 gives "1 second", and 2.5 gives "2 seconds" as
  // halves go to even.
  const auto seconds = std::max<std::int64_t>(1, static_cast<std::int64_t>(RoundHalfEven(secondsPerSentence)));
  return "About " + std::to_string(seconds) + " " + (seconds > 1 ? "seconds" : "second") +
         " a sentence on a fast desktop processor, slower on a laptop; faster with a graphics card.";
}

SystemVerdict TextRow(const SystemFacts& facts, const TextModel& model, std::int64_t missing) {
  const std::int64_t runtime = facts.TextRuntimeBytes;
  // The runtime counts towards the space even when the model file is present, since the model
  // can't be used without it.
  const std::int64_t total = missing + runtime;
  const std::int64_t required = model.RequiredMemoryBytes();
  if (LacksSpace(facts, total))
    return {model.Feature, Support::No, NoSpaceNote(Download(total), *facts.FreeDiskBytes), true};
  // Shared by the Limited and Yes texts. The amount present is cut, not rounded, so 15.97 against
  // a need of 16 reads 15.9 and explains why it falls short.
  const std::string memory = "Needs about " + WholeGigabytes(required) + " GB of memory; this " +
                             PlatformText::Computer() + " has " + Gigabytes(facts.MemoryBytes) + " GB";
  if (facts.MemoryBytes < required)
    return {model.Feature, Support::Limited, memory + ", so it may be very slow or fail.", true};
  std::string download;
  // Four cases: both present, just the runtime missing, just the model missing, or both. With
  // 2,500,000,000 bytes of model and 20,000,000 of runtime missing, the text is "A 2.5 GB download
  // (plus 20 MB for the AI runtime the first time)."
  if (missing == 0) {
    download = runtime == 0 ? "Downloaded (" + Download(model.File.Size) + ")."
                            : "Downloaded, but its AI runtime is missing: a " + Megabytes(runtime) + " download.";
  } else {
    download = "A " + Download(missing) + " download" +
               (runtime > 0 ? " (plus " + Megabytes(runtime) + " for the AI runtime the first time)" : "") + ".";
  }
  return {model.Feature, Support::Yes, memory + ". " + download + " " + SentenceSpeed(model.SecondsPerSentence), true};
}

}  // namespace

SystemFacts ThisComputer(const TextCatalog& textCatalog, const ControlGroupFiles& groups,
                         const std::optional<std::filesystem::path>& modelsFolder) {
  // In these facts a model or runtime size of 0 means nothing is left to download. The
  // modelsFolder argument just picks the disk whose free space is read; it takes no part in the
  // Missing calls.
  return SystemFacts{.MemoryBytes = SystemResources::AvailableMemoryBytes(groups),
                     .FreeDiskBytes = SystemResources::FreeDiskBytes(modelsFolder.value_or(ModelsFolder())),
                     .BackgroundModelBytes = ModelDownloader::Missing(PhotoModels::BiRefNet()),
                     .AreaModelBytes = ModelDownloader::Missing(PhotoModels::Lama()),
                     .FastTextBytes = ModelDownloader::Missing(textCatalog.Fast().File),
                     .BetterTextBytes = ModelDownloader::Missing(textCatalog.Better().File),
                     .TextRuntimeBytes = textCatalog.Runtime().Missing()};
}

// The features named here are also the keys by which DownloadableModels finds its rows, so a
// renamed one must change there too. The order of the list is the order of the rows.
std::vector<SystemVerdict> Verdicts(const SystemFacts& facts) {
  const std::string computer = PlatformText::Computer();
  // Supplies the text models' names, sizes and memory needs; how much of them is missing comes
  // from the facts.
  const TextCatalog texts(ModelsFolder());
  return {
      {"Camera and Overlays", Support::Yes, "Runs on this " + computer + "."},
      {"Background Effect and face tracking", Support::Yes, "Runs on the processor of any " + computer + "."},
      {"Screen recording", Support::Yes, "Runs on this " + computer + ", with the microphone and system sound."},
      ModelRow(facts, "Photo: Remove background", facts.BackgroundModelBytes, PhotoModels::BiRefNet().Size,
               kBackgroundModelMemory,
               "Uses about " + Gigabytes(kBackgroundModelMemory) +
                   " GB of memory and takes about 10 seconds a picture on a fast desktop processor, longer on a "
                   "laptop."),
      ModelRow(facts, "Photo: Remove area", facts.AreaModelBytes, PhotoModels::Lama().Size, 0,
               "Takes about 2 seconds a fill on a fast desktop processor."),
      TextRow(facts, texts.Fast(), facts.FastTextBytes),
      TextRow(facts, texts.Better(), facts.BetterTextBytes),
  };
}

std::vector<std::shared_ptr<SystemCheckRow>> Run(const SystemFacts& facts) {
  std::vector<std::shared_ptr<SystemCheckRow>> rows;
  // The loop keeps the temporary vector alive until it ends, so each verdict can be moved into its
  // row. The rows have no model control until DownloadableModels::Attach gives them one.
  for (SystemVerdict& verdict : Verdicts(facts)) rows.push_back(std::make_shared<SystemCheckRow>(std::move(verdict)));
  return rows;
}

std::optional<std::string> Notice(std::span<const std::shared_ptr<SystemCheckRow>> rows) {
  std::string features;
  for (const std::shared_ptr<SystemCheckRow>& row : rows) {
    // Limited counts as falling short just as No does. Optional rows are passed over, so they
    // alone never cause a notice.
    if (row->IsOptional() || row->Level() == Support::Yes) continue;
    features += (features.empty() ? "" : ", ") + row->Feature();
  }
  // None, rather than an empty text, tells the caller that there is nothing to show.
  if (features.empty()) return std::nullopt;
  return "Not everything runs fully on this " + PlatformText::Computer() + ": " + features +
         ". Settings \u203a System check says why.";
}

}  // namespace pelmorant::SystemCheck
