#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmorant {

// What the desktop around the program offers for files: showing one selected in the file manager,
// opening one with its default program, opening a folder, and the sound settings. Programs run
// from their path with explicit arguments, never through a shell. Failures go to the log.
class DesktopShell {
 public:
  using Log = std::function<void(const std::string&)>;

  explicit DesktopShell(Log log) : log_(std::move(log)) {}

  // Asks the file manager on the session bus to show the file selected; opens its folder when no
  // file manager answers.
  void Reveal(const std::string& path) const;
  // Opens the file with its default program; the error text when that cannot start.
  std::optional<std::string> Open(const std::string& path) const;
  void OpenFolder(const std::string& folder) const;
  // The desktop's sound settings, where the microphone is allowed and chosen.
  void OpenSoundSettings() const;

 private:
  // Starts `program` (found on PATH) with `arguments`; the error text when it cannot.
  std::optional<std::string> Start(const std::string& program, const std::vector<std::string>& arguments) const;

  Log log_;
};

}  // namespace pelmorant
