#include "model/settings/ScreenRecordingSettings.h"

#include <filesystem>

#include "model/json/JsonRecord.h"
#include "model/text/TextChecks.h"

namespace pelmorant {

ScreenRecordingSettings ScreenRecordingSettings::Valid() const {
  ScreenRecordingSettings valid = *this;
  if (!IsEnumMember(Quality)) valid.Quality = ScreenQuality::Balanced;
  valid.FramesPerSecond = FramesPerSecond == 60 ? 60 : 30;
  valid.Target = Target ? Target->Valid() : std::nullopt;
  // A fully qualified folder: on Linux an absolute path.
  if (Folder && (IsBlank(*Folder) || !std::filesystem::path(*Folder).is_absolute())) valid.Folder.reset();
  return valid;
}

const JsonRecord<ScreenRecordingSettings>& DescribeJson(JsonTag<ScreenRecordingSettings>) {
  static const auto record = JsonRecord<ScreenRecordingSettings>()
                                 .Member("microphone", &ScreenRecordingSettings::Microphone)
                                 .Member("systemSound", &ScreenRecordingSettings::SystemSound)
                                 .Member("microphoneId", &ScreenRecordingSettings::MicrophoneId)
                                 .Member("quality", &ScreenRecordingSettings::Quality)
                                 .Member("framesPerSecond", &ScreenRecordingSettings::FramesPerSecond)
                                 .Member("showAudioLevel", &ScreenRecordingSettings::ShowAudioLevel)
                                 .Member("target", &ScreenRecordingSettings::Target)
                                 .LeftOutWhileAbsent("folder", &ScreenRecordingSettings::Folder);
  return record;
}

}  // namespace pelmorant
