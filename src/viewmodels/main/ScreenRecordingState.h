#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/core/ObservableList.h"
#include "model/screen/CaptureCandidate.h"
#include "model/screen/Microphone.h"
#include "model/screen/RecentScreenRecordingItem.h"
#include "model/screen/ScreenPicture.h"
#include "model/settings/ScreenRecordingSettings.h"
#include "viewmodels/screen/IScreenCapture.h"

namespace pelmorant {

// Takes a small picture of a candidate (none when it cannot); runs on the pool.
using ScreenTargetPictureFunction = std::function<std::optional<ScreenPicture>(const CaptureCandidate&)>;

// The fields of the main view model's screen-recording block.
struct ScreenRecordingState {
  using RecentList = ObservableList<std::shared_ptr<RecentScreenRecordingItem>>;
  using NameList = ObservableList<std::string>;

  std::shared_ptr<IScreenCapture> Service;
  ScreenTargetPictureFunction TargetPicture;

  ScreenRecordingSettings Settings;
  std::shared_ptr<IScreenRecording> Recording;
  bool Starting = false;
  bool Stopping = false;
  bool Choosing = false;
  bool Quitting = false;
  bool MeterWhileRecording = false;

  std::optional<std::string> LastRecording;
  bool LastSaved = false;
  std::optional<std::string> Status;
  std::optional<std::string> Notice;
  std::optional<std::string> FolderNotice;
  std::string HotkeyText;
  bool MicrophoneDenied = false;

  std::vector<Microphone> Microphones;
  const std::shared_ptr<NameList> MicrophoneNames = std::make_shared<NameList>();
  bool MicrophonesListed = false;
  std::int32_t MicrophoneIndex = -1;
  std::optional<std::string> MicrophoneNote;
  double MicrophoneLevel = 0;
  std::shared_ptr<void> Meter;
  // Tells the running meter's reports from those of a meter that was replaced.
  std::int64_t MeterNumber = 0;
  bool PanelOpen = false;

  const std::shared_ptr<RecentList> Recent = std::make_shared<RecentList>();
  std::optional<std::string> RecentError;

  std::shared_ptr<ScreenPicture> TargetPictureShown;
  std::int64_t PictureRequest = 0;
};

}  // namespace pelmorant
