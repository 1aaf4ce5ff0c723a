#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/EnumMembers.h"
#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"
#include "model/screen/ScreenTarget.h"

namespace pelmorant {

// Size and quality of a screen recording.
enum class ScreenQuality : std::int32_t { Small = 0, Balanced = 1, High = 2 };

template <>
struct EnumMembers<ScreenQuality> {
  static constexpr std::pair<ScreenQuality, std::string_view> All[] = {
      {ScreenQuality::Small, "Small"}, {ScreenQuality::Balanced, "Balanced"}, {ScreenQuality::High, "High"}};
};

// The choices for recording the screen ("screenRecording" in "app.json").
struct ScreenRecordingSettings {
  bool Microphone = true;
  bool SystemSound = true;
  // The microphone chosen from the list; none until one is chosen.
  std::optional<std::string> MicrophoneId;
  ScreenQuality Quality = ScreenQuality::Balanced;
  // 30 or 60.
  std::int32_t FramesPerSecond = 30;
  bool ShowAudioLevel = true;
  // What was recorded last.
  std::optional<ScreenTarget> Target;
  // The folder for recordings; none means the videos folder. Left out of the file while none.
  std::optional<std::string> Folder;

  // Quality naming no member becomes Balanced; FramesPerSecond is 60 only when it is exactly
  // 60, else 30; Target becomes its ScreenTarget::Valid form; Folder stays only when it is an
  // absolute path, else none.
  ScreenRecordingSettings Valid() const;

  static constexpr std::string_view kRecordName = "ScreenRecordingSettings";
  static constexpr std::string_view kMemberNames[] = {"Microphone",      "SystemSound",    "MicrophoneId", "Quality",
                                                      "FramesPerSecond", "ShowAudioLevel", "Target",       "Folder"};
  auto Members() const {
    return std::tie(Microphone, SystemSound, MicrophoneId, Quality, FramesPerSecond, ShowAudioLevel, Target, Folder);
  }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ScreenRecordingSettings& a, const ScreenRecordingSettings& b) {
    return RecordEquals(a, b);
  }
};

const JsonRecord<ScreenRecordingSettings>& DescribeJson(JsonTag<ScreenRecordingSettings>);

}  // namespace pelmorant
