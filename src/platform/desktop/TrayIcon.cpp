/*
 * Keeps a Qt tray icon, its menu and a retry timer working together. Update sets the picture and
 * tooltip and calls Show until a tray has been found; Show starts the timer when there is none,
 * and RetryTick stops it once one appears. Menu picks and clicks both pass through RaiseCommand to
 * the one handler.
 */
#include "platform/desktop/TrayIcon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

namespace pelmorant {
namespace {

// The first `limit` UTF-16 units of `text`, leaving out a character whose two units straddle it.
QString CutToUnits(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  // With a limit of 127 the last unit kept is at index 126. If that is a high surrogate, its
  // partner would be cut off, so 126 units are kept.
  return text.left(text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
}

}  // namespace

struct TrayIcon::Qt {
  QSystemTrayIcon Icon;
  QMenu Menu;
  QTimer Retry;
};

TrayIcon::TrayIcon(const std::string& instanceName, Log log)
    : name_("Pelmorant.Tray." + instanceName), log_(std::move(log)), qt_(std::make_unique<Qt>()) {
  qt_->Icon.setObjectName(QString::fromStdString(name_));
  qt_->Icon.setToolTip(QString::fromStdString(tooltip_));
  qt_->Icon.setContextMenu(&qt_->Menu);
  QObject::connect(&qt_->Menu, &QMenu::aboutToShow, [this] {
    // The menu is rebuilt whenever it opens, so the setters need only store their values. Clearing
    // deletes the old actions, and their connections go with them.
    qt_->Menu.clear();
    for (const MenuItem& item : MenuItems()) {
      if (item.Text.empty()) {
        qt_->Menu.addSeparator();
        continue;
      }
      QAction* action = qt_->Menu.addAction(QString::fromStdString(item.Text));
      action->setEnabled(item.Enabled);
      QObject::connect(action, &QAction::triggered, [this, command = item.Command] { RaiseCommand(command); });
    }
  });
  QObject::connect(&qt_->Icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
    // Trigger is the plain click; other reasons, such as the request for the context menu, raise
    // no command here.
    if (reason == QSystemTrayIcon::Trigger) RaiseCommand(kOpenCommand);
  });
  qt_->Retry.setInterval(kRetryMilliseconds);
  QObject::connect(&qt_->Retry, &QTimer::timeout, [this] { RetryTick(); });
}

TrayIcon::~TrayIcon() {
  qt_->Retry.stop();
  qt_->Icon.hide();
}

void TrayIcon::Show() {
  qt_->Icon.show();
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    added_ = true;
    return;
  }
  // Update calls Show again while no tray is found; without this test each call would log the
  // failure anew.
  if (retrying_) return;
  log_(
      "Adding the tray icon failed (the taskbar may not be running yet); retrying every 2 s and when the taskbar "
      "starts.");
  retrying_ = true;
  qt_->Retry.start();
}

void TrayIcon::RetryTick() {
  // Qt docks the icon itself once a tray is there; this only notes when that happened.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  qt_->Retry.stop();
  added_ = true;
  retrying_ = false;
  log_("Tray icon added after retrying.");
}

void TrayIcon::Update(const QIcon& icon, const std::string& tooltip) {
  const QString cut = CutToUnits(QString::fromStdString(tooltip), kTooltipUnits);
  tooltip_ = cut.toStdString();
  qt_->Icon.setIcon(icon);
  qt_->Icon.setToolTip(cut);
  // Comes last, so that a show from here already has its icon and tooltip.
  if (!added_) Show();
}

std::vector<TrayIcon::MenuItem> TrayIcon::MenuItems() const {
  std::vector<MenuItem> items = {{"&Open Pelmorant", kOpenCommand, true}};
  if (switchText_) items.push_back({*switchText_, kSwitchCommand, switchEnabled_});
  if (screenInkText_) items.push_back({*screenInkText_, kScreenInkCommand, true});
  if (updateText_) items.push_back({*updateText_, kUpdateCommand, true});
  // The empty text is what the menu builder turns into a separator; its command 0 is never raised.
  items.push_back({"", 0, true});
  items.push_back({"&Quit", kQuitCommand, true});
  return items;
}

void TrayIcon::RaiseCommand(int command) const {
  if (onCommand_) onCommand_(command);
}

}  // namespace pelmorant
