/*
 * Hands files, folders and settings over to the desktop, by starting helper programs or by calling
 * the file manager over D-Bus. Open, OpenFolder and OpenSoundSettings go through Start, which
 * finds the program with OnPath and returns a failure as text instead of throwing. Reveal tries
 * the bus first and falls back to OpenFolder.
 */
#include "platform/desktop/DesktopShell.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/core/PlatformError.h"
#include "platform/process/Programs.h"

namespace pelmorant {

namespace {

// The program's full path from PATH, or none.
std::optional<std::filesystem::path> OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::istringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry, as in "/usr/bin::/bin", is passed over, not taken as the current directory.
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    std::error_code error;
    // The error_code overload keeps an unreadable folder from throwing. A directory of that name,
    // or a file without execute permission, lets the search go on to the next folder.
    if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DesktopShell::Start(const std::string& program,
                                               const std::vector<std::string>& arguments) const {
  const std::optional<std::filesystem::path> found = OnPath(program);
  if (!found) return program + " is not installed.";
  try {
    StartDetachedProgram(*found, arguments, std::filesystem::current_path());
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

void DesktopShell::Reveal(const std::string& path) const {
  // A connection of its own reads the session bus's address now, as the environment gives it.
  const QString name = QStringLiteral("pelmorant-reveal");
  bool shown = false;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (bus.isConnected()) {
      QDBusMessage call = QDBusMessage::createMethodCall(
          "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
      call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
      // Blocks for at most five seconds. An error reply or a timeout is not a ReplyMessage, so
      // both lead to the folder instead.
      shown = bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
  }
  // The inner block has already destroyed `bus`, so this call holds no copy of the connection when
  // its name is dropped.
  QDBusConnection::disconnectFromBus(name);
  if (!shown) OpenFolder(std::filesystem::path(path).parent_path().string());
}

std::optional<std::string> DesktopShell::Open(const std::string& path) const {
  std::optional<std::string> error = Start("xdg-open", {path});
  if (error) log_("Could not open " + path + ": " + *error);
  return error;
}

void DesktopShell::OpenFolder(const std::string& folder) const {
  if (const std::optional<std::string> error = Start("xdg-open", {folder})) {
    log_("Could not open the file manager (" + folder + "): " + *error);
  }
}

void DesktopShell::OpenSoundSettings() const {
  if (OnPath("gnome-control-center")) {
    // A failed start is not logged here; it falls through to pavucontrol.
    if (const auto error = Start("gnome-control-center", {"sound"}); !error) return;
  }
  if (const std::optional<std::string> error = Start("pavucontrol", {})) {
    log_("Could not open the microphone privacy settings: " + *error);
  }
}

}  // namespace pelmorant
