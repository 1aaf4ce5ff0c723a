#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/background/BackgroundMode.h"
#include "model/core/Result.h"
#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"
#include "model/screen/ScreenTarget.h"
#include "model/settings/AppearanceSettings.h"
#include "model/settings/BubbleSettings.h"
#include "model/settings/CameraSettingChoice.h"
#include "model/settings/HotkeySettings.h"
#include "model/settings/PhotoToolSettings.h"
#include "model/settings/RewriteSettings.h"
#include "model/settings/SavedTextSettings.h"
#include "model/settings/ScreenInkSettings.h"
#include "model/settings/ScreenRecordingSettings.h"

namespace pelmorant {

// Per camera (by Live Source name), the changed controls by their names.
using CameraSettingChoices =
    std::map<std::string, std::shared_ptr<const std::map<std::string, CameraSettingChoice>>>;

// Every choice the user makes that must survive a restart: "app.json" in the data folder. An
// edit is a copy with members replaced, saved at once; a nested record that is none stands for
// that record's defaults. Members are in stored order.
struct AppPreferences {
  // The Live Source (camera) chosen last.
  std::optional<std::string> LiveSource;
  // Starting at login has been tried once, whether or not that worked.
  bool StartupConfigured = false;
  std::optional<std::string> PersonaPhoto;
  bool PersonaOn = false;
  bool ShowMeDuringStandIn = false;
  // A number that names no member means Off.
  BackgroundMode Background = BackgroundMode::Off;
  std::optional<std::string> BackgroundImage;
  // 0 to 100; clamped when applied.
  std::int32_t BlurStrength = 100;
  std::optional<BubbleSettings> Bubble;
  bool ScreenHotkeyWarned = false;
  std::optional<ScreenRecordingSettings> ScreenRecording;
  std::optional<AppearanceSettings> Appearance;
  std::optional<HotkeySettings> Hotkeys;
  std::optional<ScreenInkSettings> ScreenInk;
  std::optional<SavedTextSettings> Texts;
  std::optional<std::string> RailTab;
  bool StandInBorder = false;
  bool MirrorCamera = false;
  std::optional<std::string> EditProject;
  std::optional<ScreenTarget> MarkupTarget;
  // Folder for Snapshots and saved pictures; none means the pictures folder.
  std::optional<std::string> SnapshotFolder;
  bool AddOnsChosen = false;
  std::optional<PhotoToolSettings> Photo;
  std::shared_ptr<const CameraSettingChoices> CameraSettings;
  // The system-check notice the user dismissed last.
  std::optional<std::string> SystemNoticeSeen;
  bool RailCompact = false;
  bool SidePanelHidden = false;
  bool CameraHintSeen = false;
  // Stored only in its valid form.
  std::optional<RewriteSettings> Rewrite;
  // 1 to 4 ("cameraMagnification" in the file); below 1 or NaN means 1, above 4 means 4 when
  // applied.
  double DigitalZoom = 1.0;
  bool KeepFaceCentered = false;

  static constexpr std::string_view kFileName = "app.json";

  // The preferences stored in "app.json" of `dataFolder`: the defaults when the file or the
  // folder is missing, else the stored record, or JsonFile's failure. Never writes anything.
  static Result<AppPreferences> TryLoad(const std::filesystem::path& dataFolder);
  // Writes the whole record to "app.json" of `dataFolder`, replacing it in one step.
  Result<> Save(const std::filesystem::path& dataFolder) const;

  static constexpr std::string_view kRecordName = "AppPreferences";
  static constexpr std::string_view kMemberNames[] = {
      "LiveSource",      "StartupConfigured", "PersonaPhoto",   "PersonaOn",        "ShowMeDuringStandIn",
      "Background",      "BackgroundImage",   "BlurStrength",   "Bubble",           "ScreenHotkeyWarned",
      "ScreenRecording", "Appearance",        "Hotkeys",        "ScreenInk",        "Texts",
      "RailTab",         "StandInBorder",     "MirrorCamera",   "EditProject",      "MarkupTarget",
      "SnapshotFolder",  "AddOnsChosen",      "Photo",          "CameraSettings",   "SystemNoticeSeen",
      "RailCompact",     "SidePanelHidden",   "CameraHintSeen", "Rewrite",          "DigitalZoom",
      "KeepFaceCentered"};
  auto Members() const {
    return std::tie(LiveSource, StartupConfigured, PersonaPhoto, PersonaOn, ShowMeDuringStandIn, Background,
                    BackgroundImage, BlurStrength, Bubble, ScreenHotkeyWarned, ScreenRecording, Appearance, Hotkeys,
                    ScreenInk, Texts, RailTab, StandInBorder, MirrorCamera, EditProject, MarkupTarget, SnapshotFolder,
                    AddOnsChosen, Photo, CameraSettings, SystemNoticeSeen, RailCompact, SidePanelHidden,
                    CameraHintSeen, Rewrite, DigitalZoom, KeepFaceCentered);
  }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const AppPreferences& a, const AppPreferences& b) { return RecordEquals(a, b); }
};

const JsonRecord<AppPreferences>& DescribeJson(JsonTag<AppPreferences>);

}  // namespace pelmorant
