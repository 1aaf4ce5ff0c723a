#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/settings/ScreenRecordingSettings.h"

namespace pelmorant {

// The options of one recording start, taken from the settings when Record is pressed.
struct ScreenRecordingChoice {
  // 30 or 60.
  std::int32_t FramesPerSecond = 30;
  ScreenQuality Quality = ScreenQuality::Balanced;
  bool Microphone = false;
  bool SystemSound = false;
  // The chosen microphone's device id.
  std::optional<std::string> MicrophoneId;
  // The chosen recordings folder when it is usable; none for the default folder.
  std::optional<std::string> Folder;

  static constexpr std::string_view kRecordName = "ScreenRecordingChoice";
  static constexpr std::string_view kMemberNames[] = {"FramesPerSecond", "Quality",      "Microphone",
                                                      "SystemSound",     "MicrophoneId", "Folder"};
  auto Members() const { return std::tie(FramesPerSecond, Quality, Microphone, SystemSound, MicrophoneId, Folder); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ScreenRecordingChoice& a, const ScreenRecordingChoice& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
