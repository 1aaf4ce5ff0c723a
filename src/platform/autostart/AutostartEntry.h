#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorant {

// A program's entry in the desktop's autostart folder: a Desktop Entry file (Type, Name, Exec)
// that the desktop runs at login.
class AutostartEntry {
 public:
  // "$XDG_CONFIG_HOME/autostart/" + fileName (~/.config when the variable is unset).
  static std::filesystem::path InUserFolder(std::string_view fileName);

  explicit AutostartEntry(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& File() const { return file_; }

  // The entry's Exec value with the file's escapes undone; none when the file, its
  // "[Desktop Entry]" group, the Exec key or its value is missing, when the entry says
  // Hidden=true, or when the file cannot be read.
  std::optional<std::string> Exec() const;

  // Writes the entry with `name` and `exec`, replacing the file in one step (the folder is made
  // when missing). Throws PlatformError or std::filesystem::filesystem_error.
  void Write(std::string_view name, std::string_view exec) const;

  // Deletes the entry; a missing file is no error. Throws PlatformError.
  void Remove() const;

  // One argument of an Exec value: `text` in double quotes, with `"`, `` ` ``, `$` and `\`
  // escaped by a backslash and `%` doubled, so that the desktop passes it on unchanged.
  static std::string QuotedArgument(std::string_view text);

 private:
  std::filesystem::path file_;
};

}  // namespace pelmorant
