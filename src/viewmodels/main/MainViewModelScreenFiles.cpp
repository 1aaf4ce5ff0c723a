// The screen-recording files of the main view model: the recordings folder and its checks, the
// recent recordings, opening and showing them, editing one in the video editor, and the hotkey.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "model/edit/Timeline.h"
#include "model/time/Ticks.h"
#include "platform/core/SecureRandom.h"
#include "platform/files/Files.h"
#include "viewmodels/addons/AddOns.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace {

namespace fs = std::filesystem;

// Compares byte by byte, and paths of different length are unequal. Nothing is normalised, so
// "a/../b.mp4" and "b.mp4" count as different. The casts matter because tolower is undefined for a
// negative char.
bool SamePathIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Only the last extension counts: "clip.MP4" passes, "clip.mp4.tmp" does not.
bool IsMp4(const fs::path& path) { return SamePathIgnoringCase(path.extension().string(), ".mp4"); }

// "3 Mar 2026, 9:05" in local time.
std::string RecordingDateText(fs::file_time_type written) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The file clock's epoch differs between platforms, so the time goes to the system clock first.
  // Its offset from 1970 is then cut to ticks and added to the tick count of that epoch, which
  // gives UTC ticks for the local conversion.
  const auto sinceEpoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
  const std::int64_t utc = kUnixEpochUtcTicks + std::chrono::duration_cast<TickDuration>(sinceEpoch).count();
  const CivilTime time = ToCivil(TimeProvider::LocalAt(utc).Ticks);
  return fmt::format("{} {} {}, {}:{:02}", time.Day, kMonths[static_cast<std::size_t>(time.Month - 1)], time.Year,
                     time.Hour, time.Minute);
}

}  // namespace

// The chosen folder wins, then the service's default, then none. Nothing is tested on disk here,
// so use UsableScreenRecordingsFolder before writing.
std::optional<std::string> MainViewModel::ScreenRecordingsFolder() const {
  CheckThread("ScreenRecordingsFolder");
  if (screen_.Settings.Folder) return screen_.Settings.Folder;
  if (screen_.Service) return screen_.Service->DefaultFolder();
  return std::nullopt;
}

bool MainViewModel::IsScreenRecordingsFolderChosen() const {
  CheckThread("IsScreenRecordingsFolderChosen");
  return screen_.Settings.Folder.has_value();
}

const std::optional<std::string>& MainViewModel::ScreenRecordingsFolderNotice() const {
  CheckThread("ScreenRecordingsFolderNotice");
  return screen_.FolderNotice;
}

// Tests the chosen folder at each call and falls back to the default when it is missing or refuses
// a new file. The notice follows the result: set on failure, cleared as soon as the folder works
// again. The result is empty when the fallback is needed but there is no service.
std::optional<std::string> MainViewModel::UsableScreenRecordingsFolder() {
  CheckThread("UsableScreenRecordingsFolder");
  const std::optional<std::string> fallback =
      screen_.Service ? std::optional(screen_.Service->DefaultFolder()) : std::nullopt;
  if (!screen_.Settings.Folder) return fallback;
  const std::string folder = *screen_.Settings.Folder;
  std::error_code error;
  std::string problem = "is not there";
  // The error_code form returns false for an unreadable path instead of throwing, so that case
  // takes the fallback too.
  if (fs::is_directory(folder, error)) {
    // A file made and removed at once tells whether new recordings can be written there.
    if (ProbeFileCreation(folder, ".pelmorant-" + SecureRandomHex32() + ".tmp")) {
      Set(screen_.FolderNotice, std::optional<std::string>(), "ScreenRecordingsFolderNotice");
      return folder;
    }
    problem = "cannot be written to";
  }
  const std::string defaultFolder = fallback.value_or("");
  Log("Screen recording folder " + folder + " " + problem + "; using " + defaultFolder + ".");
  Set(screen_.FolderNotice,
      std::optional(folder + " " + problem + ", so new recordings go to " + defaultFolder +
                    ". Choose another folder in Settings."),
      "ScreenRecordingsFolderNotice");
  return fallback;
}

// An empty optional goes back to the default folder. The settings pass through Valid before the
// comparison, so a choice that comes out the same is neither saved nor announced.
void MainViewModel::ChooseScreenRecordingsFolder(std::optional<std::string> folder) {
  CheckThread("ChooseScreenRecordingsFolder");
  ScreenRecordingSettings next = screen_.Settings;
  next.Folder = std::move(folder);
  next = next.Valid();
  if (next == screen_.Settings) return;
  screen_.Settings = std::move(next);
  SaveScreenSettings();
  Set(screen_.FolderNotice, std::optional<std::string>(), "ScreenRecordingsFolderNotice");
  NotifyScreenRecordingsFolder();
}

void MainViewModel::NotifyScreenRecordingsFolder() {
  Notify({"ScreenRecordingsFolder", "IsScreenRecordingsFolderChosen", "EditExportFolder", "EditFootageFolder",
          "CanExportEdit"});
}

void MainViewModel::OpenScreenRecordingsFolder() {
  CheckThread("OpenScreenRecordingsFolder");
  if (!screen_.Service) return;
  // Opens the folder that new recordings would really go to, which is the default one when the
  // chosen folder fails its test. This call can therefore also change the notice.
  if (const std::optional<std::string> folder = UsableScreenRecordingsFolder()) screen_.Service->OpenFolder(*folder);
}

void MainViewModel::OpenMicrophonePrivacySettings() {
  CheckThread("OpenMicrophonePrivacySettings");
  if (screen_.Service) screen_.Service->OpenMicrophonePrivacySettings();
}

const std::shared_ptr<ScreenRecordingState::RecentList>& MainViewModel::RecentScreenRecordings() const {
  CheckThread("RecentScreenRecordings");
  return screen_.Recent;
}

bool MainViewModel::HasRecentScreenRecordings() const { return RecentScreenRecordings()->Count() > 0; }

std::optional<std::string> MainViewModel::RecentScreenRecordingsNote() const {
  // The error comes first because a failed listing also leaves the list empty, and the friendly
  // hint would hide the reason.
  if (screen_.RecentError) return screen_.RecentError;
  if (!HasRecentScreenRecordings()) return "Your Screen Recordings show here.";
  return std::nullopt;
}

// Rebuilds the list from disk: gathers the MP4 files, leaves out the one being recorded, sorts
// them, keeps five and swaps in the new rows in one go.
void MainViewModel::RefreshRecentScreenRecordings() {
  CheckThread("RefreshRecentScreenRecordings");
  screen_.RecentError.reset();
  const std::optional<std::string> folder = ScreenRecordingsFolder();
  struct Found {
    fs::path Path;
    fs::file_time_type Written;
    std::uintmax_t Size;
  };
  std::vector<Found> files;
  std::vector<std::shared_ptr<RecentScreenRecordingItem>> rows;
  // These file calls use the throwing forms, so one failure ends the whole listing. A file that
  // vanishes between being listed and being measured also lands in the catch below.
  try {
    std::vector<fs::path> paths;
    if (folder && fs::is_directory(*folder)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(*folder)) {
        if (entry.is_regular_file() && IsMp4(entry.path())) paths.push_back(entry.path());
      }
    }
    // Keeps the last recording from showing twice when the folder scan has already found it.
    const auto listed = [&](const std::string& path) {
      return std::any_of(paths.begin(), paths.end(),
                         [&](const fs::path& p) { return SamePathIgnoringCase(p.string(), path); });
    };
    // A recording saved to the default folder while another folder is chosen still shows.
    if (screen_.LastRecording && fs::exists(*screen_.LastRecording) && !listed(*screen_.LastRecording)) {
      paths.emplace_back(*screen_.LastRecording);
    }
    for (const fs::path& path : paths) {
      // The recording in progress is still being written, so its size and date are not final.
      if (screen_.Recording && SamePathIgnoringCase(path.string(), screen_.Recording->Path())) continue;
      files.push_back(Found{path, fs::last_write_time(path), fs::file_size(path)});
    }
    // Newest first, so that the cut keeps the latest: of eight files, the three oldest go.
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.Written > b.Written; });
    if (files.size() > 5) files.resize(5);
    for (const Found& file : files) {
      rows.push_back(std::make_shared<RecentScreenRecordingItem>(
          RecentScreenRecordingItem{file.Path.string(), file.Path.filename().string(), RecordingDateText(file.Written),
                                    AddOns::Megabytes(static_cast<std::int64_t>(file.Size))}));
    }
  } catch (const fs::filesystem_error& error) {
    Log(std::string("Could not list the screen recordings: ") + error.what());
    screen_.RecentError =
        "Could not read the Screen Recordings folder " + folder.value_or("") + ": " + error.code().message();
    // Rows built before the failure are dropped, so a partial list never stands beside the error
    // text.
    rows.clear();
  }
  screen_.Recent->Reset(std::move(rows));
  Notify({"HasRecentScreenRecordings", "RecentScreenRecordingsNote"});
}

// When the file is gone, the name is read before the refresh, since that replaces the rows and
// item may belong to one of them. Callers should not touch item after a false result.
bool MainViewModel::StillThere(const RecentScreenRecordingItem& item) {
  std::error_code error;
  if (fs::exists(item.Path, error)) return true;
  SetErrorMessage(item.Name + " is no longer there.");
  RefreshRecentScreenRecordings();
  return false;
}

void MainViewModel::OpenRecentScreenRecording(const RecentScreenRecordingItem& item) {
  CheckThread("OpenRecentScreenRecording");
  if (!screen_.Service || !StillThere(item)) return;
  const Result<> opened = screen_.Service->Open(item.Path);
  if (!opened.Ok()) SetErrorMessage("Could not open " + item.Name + ": " + *opened.Error());
}

void MainViewModel::RevealRecentScreenRecording(const RecentScreenRecordingItem& item) {
  CheckThread("RevealRecentScreenRecording");
  if (screen_.Service && StillThere(item)) screen_.Service->Reveal(item.Path);
}

Task<bool> MainViewModel::EditLastScreenRecordingInVideoAsync() {
  CheckThread("EditLastScreenRecordingInVideoAsync");
  // This method is no coroutine itself, so a small one supplies the finished false. The lambda
  // captures nothing, so its coroutine does not depend on the temporary lambda.
  if (!CanEditLastScreenRecording() || !screen_.LastRecording) return []() -> Task<bool> { co_return false; }();
  return EditInVideoAsync(*screen_.LastRecording);
}

// Makes a project from one recording and opens the Video tab only if the footage came in. The path
// is taken by value because the coroutine needs its own copy while it waits, and LastRecording may
// change meanwhile.
Task<bool> MainViewModel::EditInVideoAsync(std::string path) {
  CheckThread("EditInVideoAsync");
  std::error_code error;
  if (!fs::exists(path, error)) {
    SetErrorMessage(fs::path(path).filename().string() + " is no longer there.");
    RefreshRecentScreenRecordings();
    co_return false;
  }
  if (!edit_.Engine) {
    SetErrorMessage("Video editing is not available in this copy of Pelmorant.");
    co_return false;
  }
  const auto self = shared_from_this();
  // Noted before NewEditProject, which changes OpenId, so that a failed import can return to this
  // project.
  const std::optional<std::string> previous = edit_.OpenId;
  // The project takes the file name without its extension: "Demo 2.mp4" becomes "Demo 2".
  if (!NewEditProject(fs::path(path).stem().string())) co_return false;
  const std::string created = *edit_.OpenId;
  std::vector<std::string> paths(1, path);
  co_await AddEditFootageAsync(std::move(paths), true);
  // Looked up by id only after the wait, because the project may have been deleted or another one
  // opened meanwhile. A null result means there is nothing left to clean up.
  const Project* project = FindEditProject(created);
  if (project && !Timeline::Items(project->Footage).empty()) {
    SetSelectedRailTab("Video");
    co_return true;
  }
  // No footage arrived, so the empty project is removed, and the earlier one is reopened if it
  // still exists.
  if (project) DeleteEditProject(EditProjectItem{.Id = project->Id, .Name = project->Name});
  if (previous && FindEditProject(*previous)) OpenEditProjectById(previous);
  co_return false;
}

void MainViewModel::SetScreenRecordingHotkey(const std::string& description,
                                             const std::optional<std::string>& problem) {
  CheckThread("SetScreenRecordingHotkey");
  if (!problem) {
    Set(screen_.HotkeyText, description + " starts and stops a recording from any app", "ScreenRecordingHotkeyText");
    return;
  }
  Set(screen_.HotkeyText, std::string("Hotkey unavailable (taken by another app)"), "ScreenRecordingHotkeyText");
  // The saved flag limits the error message to one showing, also across restarts. The hotkey text
  // above is set regardless. Without preferences nothing remembers the warning, so it shows at
  // each failure.
  if (preferences_ && preferences_->ScreenHotkeyWarned) return;
  SetErrorMessage("The screen recording hotkey is unavailable: " + *problem +
                  " Use the Record button or the Bubble's menu.");
  if (preferences_) {
    AppPreferences next = *preferences_;
    next.ScreenHotkeyWarned = true;
    SavePreferences(std::move(next));
  }
}

}  // namespace pelmorant
