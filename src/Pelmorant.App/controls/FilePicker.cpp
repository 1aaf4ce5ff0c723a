/*
 * Every pick, whether of one file, one folder or several files, becomes one run of a QML dialog
 * laid over the caller's window. The public coroutines settle the start folder and the file types
 * and hand them to PickAsync, which creates the dialog, opens it and suspends until its signal
 * delivers a list of URLs. An empty list is how a pick without a choice travels back; the
 * single-result coroutines turn it into nullopt. Nothing is kept between picks except the
 * dispatcher on which the waiting coroutine resumes.
 */
#include "Pelmorant.App/controls/FilePicker.h"

#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include "Pelmorant.App/controls/WindowMarkup.h"
#include "model/core/OneShotResult.h"
#include "platform/core/KnownFolders.h"

namespace pelmorant {

FilePicker::FilePicker(std::shared_ptr<Dispatcher> ui) : ui_(std::move(ui)) {}

std::filesystem::path FilePicker::FolderOf(PickerLocation location) {
  switch (location) {
    case PickerLocation::DocumentsLibrary:
      return KnownFolders::Documents();
    case PickerLocation::Desktop:
      return KnownFolders::Desktop();
    case PickerLocation::PicturesLibrary:
      return KnownFolders::Pictures();
    case PickerLocation::VideosLibrary:
      return KnownFolders::Videos();
    // Leaves the switch to share the home folder with numbers that name no enumerator, so an
    // unexpected value still gives a folder.
    case PickerLocation::ComputerFolder:
      break;
  }
  return KnownFolders::Home();
}

std::string FilePicker::NameFilter(const std::vector<std::string>& fileTypes) {
  std::string filter;
  for (const std::string& type : fileTypes) {
    if (!filter.empty()) filter += ' ';
    // A lone "*" is kept as it is, since a prefix would make it "**"; ".mp4" and ".mov" become
    // "*.mp4 *.mov".
    filter += type == "*" ? type : "*" + type;
  }
  // Qt's own dialog reads the patterns only from between the parentheses of a named filter.
  return "Files (" + (filter.empty() ? std::string("*") : filter) + ")";
}

Task<std::optional<std::filesystem::path>> FilePicker::PickFileAsync(QQuickWindow& window, PickerLocation startLocation,
                                                                     std::vector<std::string> fileTypes) {
  // Arguments are named first: g++ 12 miscompiles temporaries inside a co_await expression.
  std::filesystem::path startFolder = FolderOf(startLocation);
  const std::vector<std::filesystem::path> chosen =
      co_await PickAsync(window, false, false, std::move(startFolder), std::move(fileTypes));
  if (chosen.empty()) co_return std::nullopt;
  co_return chosen.front();
}

Task<std::optional<std::filesystem::path>> FilePicker::PickFolderAsync(QQuickWindow& window,
                                                                       PickerLocation startLocation) {
  std::filesystem::path startFolder = FolderOf(startLocation);
  // NameFilter turns this into "Files (*)", so a folder pick filters nothing out.
  std::vector<std::string> anyFile{"*"};
  const std::vector<std::filesystem::path> chosen =
      co_await PickAsync(window, true, false, std::move(startFolder), std::move(anyFile));
  if (chosen.empty()) co_return std::nullopt;
  co_return chosen.front();
}

Task<std::vector<std::filesystem::path>> FilePicker::PickFilesAsync(
    QQuickWindow& window, std::optional<std::filesystem::path> suggestedFolder, std::vector<std::string> fileTypes,
    bool multiple) {
  std::filesystem::path startFolder;
  // Without a suggestion the folder stays empty, and PickAsync then passes an empty URL to the
  // dialog. A folder that cannot be made throws here, before any dialog exists.
  if (suggestedFolder) {
    std::filesystem::create_directories(*suggestedFolder);
    startFolder = *suggestedFolder;
  }
  co_return co_await PickAsync(window, false, multiple, std::move(startFolder), std::move(fileTypes));
}

Task<std::vector<std::filesystem::path>> FilePicker::PickAsync(QQuickWindow& window, bool folder, bool multiple,
                                                               std::filesystem::path startFolder,
                                                               std::vector<std::string> fileTypes) {
  // The order of these locals matters: they are destroyed in reverse, so the dialog goes first,
  // then the outcome, and last the result that the lambda holds by reference.
  OneShotResult<std::vector<std::filesystem::path>> chosen;
  MarkupOutcome outcome([&chosen](const QVariant& urls) {
    std::vector<std::filesystem::path> paths;
    for (const QVariant& url : urls.toList()) paths.emplace_back(url.toUrl().toLocalFile().toStdString());
    chosen.Complete(std::move(paths));
  });
  const MarkupObject picker = CreateOverWindow(
      window, "FilePickerDialog.qml",
      {{"pickFolder", folder},
       {"multiple", multiple},
       {"startFolder",
        startFolder.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(startFolder.string()))},
       {"nameFilters", QStringList{QString::fromStdString(NameFilter(fileTypes))}}},
      SIGNAL(chosen(QVariant)), outcome);
  // Called by name because the dialog's type is defined in QML. The outcome was handed over at
  // creation, so it is in place before the user can answer.
  QMetaObject::invokeMethod(picker.get(), "open");
  co_return co_await chosen.WaitAsync(*ui_);
}

}  // namespace pelmorant
