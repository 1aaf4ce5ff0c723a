#pragma once

#include <filesystem>

namespace pelmorant {

// The system locations the program uses, each overridable through its environment variable
// so that tests never touch the machine's own folders.
class KnownFolders {
 public:
  // $XDG_DATA_HOME, else ~/.local/share.
  static std::filesystem::path LocalAppData();
  // XDG_VIDEOS_DIR / XDG_PICTURES_DIR of ~/.config/user-dirs.dirs, else ~/Videos, ~/Pictures.
  static std::filesystem::path Videos();
  static std::filesystem::path Pictures();
  // XDG_DOCUMENTS_DIR / XDG_DESKTOP_DIR likewise, else ~/Documents, ~/Desktop.
  static std::filesystem::path Documents();
  static std::filesystem::path Desktop();
  // $PELMORANT_PROGRAM_FILES, else /opt.
  static std::filesystem::path ProgramFiles();
  // $PELMORANT_SYSTEM_CONFIG, else /etc: the machine-wide settings.
  static std::filesystem::path SystemConfig();
  // $TMPDIR, else /tmp.
  static std::filesystem::path Temp();
  // $HOME, else the password database's home of the user.
  static std::filesystem::path Home();
  // $XDG_CONFIG_HOME, else ~/.config.
  static std::filesystem::path Config();
};

}  // namespace pelmorant
