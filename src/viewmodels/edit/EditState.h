#pragma once

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/BindValue.h"
#include "model/core/PixelRect.h"
#include "model/core/Event.h"
#include "model/core/StartedOperation.h"
#include "model/core/ObservableList.h"
#include "model/edit/Project.h"
#include "model/time/TimeSpan.h"
#include "viewmodels/edit/EditFootageItem.h"
#include "viewmodels/edit/EditStepHistory.h"
#include "viewmodels/edit/EditTrackItem.h"
#include "viewmodels/edit/EditProjectItem.h"
#include "viewmodels/edit/IEditEngine.h"
#include "viewmodels/edit/ISoundLevels.h"
#include "viewmodels/edit/IVideoBlurrer.h"
#include "viewmodels/edit/IVideoShrinker.h"

namespace pelmorant {

// The stretch of time the timeline shows.
struct EditTimeRange {
  TimeSpan Start{};
  TimeSpan Length{};
  friend bool operator==(const EditTimeRange&, const EditTimeRange&) = default;
};

// One kind of long media job (export, shrink, blur): its cancellation while it runs, its task,
// the name its progress text shows, and what it showed and made last.
struct EditJobState {
  std::optional<std::stop_source> Cancellation;
  std::shared_ptr<StartedOperation> Running;
  std::string ProgressName;
  double Progress = 0;
  std::optional<std::string> Status;
  std::optional<std::string> ResultFile;
};

// The words and property names of one kind of job.
struct EditJobNames {
  std::string_view Verb;       // "Exporting": the progress text's first word
  std::string_view Noun;       // "export": "The export failed: ", "The export finished, but ..."
  std::string_view Cancelled;  // "Export cancelled."
  std::string_view Running;
  std::string_view Can;
  std::string_view Result;
  std::string_view Progress;
  std::string_view Status;
};
inline constexpr EditJobNames kEditExportJob{"Exporting",        "export",          "Export cancelled.",
                                             "EditExporting",    "CanExportEdit",   "EditExportedFile",
                                             "EditExportProgress", "EditExportStatus"};
inline constexpr EditJobNames kShrinkJob{"Shrinking",     "shrink",         "Shrink cancelled.", "Shrinking",
                                         "CanShrinkVideo", "ShrunkFile",    "ShrinkProgress",    "ShrinkStatus"};
inline constexpr EditJobNames kBlurJob{"Blurring",        "blur",            "Blur cancelled.", "EditBlurring",
                                       "CanBlurEditArea", "CanApplyEditBlur", "EditBlurProgress", "EditBlurStatus"};

// The fields of the main view model's video-editor block. Footage paths are absolute and
// lexically normal, and compared byte for byte.
struct EditState {
  using ProjectRows = ObservableList<std::shared_ptr<EditProjectItem>>;
  using FootageRows = ObservableList<std::shared_ptr<EditFootageItem>>;
  using TrackRows = ObservableList<std::shared_ptr<EditTrackItem>>;
  // The user's zoom and scroll, for one project.
  struct StoredZoom {
    std::string ProjectId;
    TimeSpan Length{};
    TimeSpan Start{};
  };

  std::shared_ptr<IEditEngine> Engine;

  // Every project: those loaded at start in their order, then those made in this run. The only
  // current copy of each.
  std::vector<Project> Projects;
  std::optional<std::string> OpenId;
  const std::shared_ptr<ProjectRows> ProjectItems = std::make_shared<ProjectRows>();
  const std::shared_ptr<FootageRows> FootageItems = std::make_shared<FootageRows>();

  // Thumbnail bytes by footage path, for the run, and the paths whose read was started (each is
  // read at most once; a failed read is not tried again).
  std::map<std::string, BindBytes, std::less<>> Thumbnails;
  std::set<std::string, std::less<>> ThumbnailRequests;

  bool Initialized = false;
  // The Video tab is shown.
  bool Shown = false;

  EditStepHistory History;

  // The selected segment ids (each once) and the timeline rows.
  std::vector<std::string> Selection;
  const std::shared_ptr<TrackRows> TrackItems = std::make_shared<TrackRows>();
  Event<> SelectionChanged;

  // The preview: the playhead, whether it plays, the timeline it was last given, the loads under
  // way, the seek loop with its one waiting target, and the stored zoom.
  TimeSpan Playhead{};
  bool Playing = false;
  std::optional<Project> PreviewProject;
  int LoadsPending = 0;
  bool Seeking = false;
  std::optional<TimeSpan> PendingSeek;
  std::shared_ptr<StartedOperation> LastSeek;
  std::optional<StoredZoom> Zoom;
  SubscriptionToken PlaybackToken = 0;

  // The export and the shrink choices (not stored: they start at these values each run).
  EditJobState Export;
  EditJobState Shrink;
  std::shared_ptr<IVideoShrinker> Shrinker;
  bool ShrinkExport = false;
  std::int32_t ShrinkResolutionIndex = 0;
  std::int32_t ShrinkQualityIndex = 1;
  double ShrinkFitUnderMb = std::numeric_limits<double>::quiet_NaN();
  // Renames a finished job's ".part" file to its result without replacing anything.
  std::function<void(const std::filesystem::path&, const std::filesystem::path&)> MoveNoReplace;

  // Blur area: the segment the tool was started for, the rectangle drawn in frame pixels, the job.
  std::shared_ptr<IVideoBlurrer> Blurrer;
  std::optional<std::string> BlurTargetId;
  std::optional<PixelRect> BlurRect;
  EditJobState Blur;

  // The silence search: the sound-level reader, and while a search runs its cancellation and
  // its operation.
  std::shared_ptr<ISoundLevels> SoundLevels;
  bool FindingSilences = false;
  std::optional<std::stop_source> SilenceCancellation;
  std::shared_ptr<StartedOperation> SilenceSearch;
};

}  // namespace pelmorant
