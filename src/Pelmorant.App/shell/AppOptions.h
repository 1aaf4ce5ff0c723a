#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/Result.h"
#include "model/core/ValueRecord.h"

namespace pelmorant {

// The parsed command line of one run of the program.
struct AppOptions {
  // Start in the tray: no window at launch and no first-start add-on chooser.
  bool Minimized = false;
  // The data folder of this run, always a full path.
  std::string DataFolder;
  // A test run: synthetic or recorded Live Source, no virtual camera, no registry, no hotkeys.
  bool TestPattern = false;
  // The Output Feed name of a test run; none in normal runs.
  std::optional<std::string> SectionName;
  // The video a test run plays as its Live Source; none for the synthetic pattern.
  std::optional<std::string> TestClip;

  // Names the single-instance lock, the show request and the tray: the section name in test
  // runs, else "Pelmorant".
  std::string InstanceName() const;

  // Reads `arguments` (those after the program's path). A test run without "--data-dir" gets a
  // fresh private folder (mode 0700) in the temporary folder; a folder there of that name that is
  // not ours with that mode is refused. Never throws: an error is a sentence for the user.
  static Result<AppOptions> Parse(std::span<const std::string> arguments,
                                  const std::filesystem::path& defaultDataFolder);

  static constexpr std::string_view kRecordName = "AppOptions";
  static constexpr std::string_view kMemberNames[] = {"Minimized",   "DataFolder", "TestPattern",
                                                      "SectionName", "TestClip",   "InstanceName"};
  auto Members() const {
    return std::tuple<const bool&, const std::string&, const bool&, const std::optional<std::string>&,
                      const std::optional<std::string>&, std::string>(Minimized, DataFolder, TestPattern, SectionName,
                                                                      TestClip, InstanceName());
  }
  friend bool operator==(const AppOptions& a, const AppOptions& b) { return RecordEquals(a, b); }
  std::string ToString() const { return RecordText(*this); }
};

}  // namespace pelmorant
