#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QIcon;

namespace pelmorant {

// The program's icon in the desktop's system tray, with its tooltip and menu. When no tray is
// there yet, the icon docks as soon as one appears, and again after the tray restarts; the log
// then says once that it was added after retrying. Lives on the UI thread, which runs Qt's event
// loop (a QApplication must exist).
class TrayIcon {
 public:
  using Log = std::function<void(const std::string&)>;

  // Menu and click commands.
  static constexpr int kOpenCommand = 1;
  static constexpr int kSwitchCommand = 2;
  static constexpr int kQuitCommand = 3;
  static constexpr int kScreenInkCommand = 4;
  static constexpr int kUpdateCommand = 5;
  // How often the icon looks for a tray while none is there.
  static constexpr int kRetryMilliseconds = 2000;
  // Tooltips are cut to this many UTF-16 units, on a whole character.
  static constexpr int kTooltipUnits = 127;

  struct MenuItem {
    std::string Text;  // empty for the separator
    int Command = 0;
    bool Enabled = true;
  };

  // `instanceName` keeps the trays of runs side by side apart ("Pelmorant.Tray." + it).
  TrayIcon(const std::string& instanceName, Log log);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& Name() const { return name_; }

  // Puts the icon in the tray, or starts looking for a tray (logged once).
  void Show();
  // Sets the icon and the tooltip (cut to kTooltipUnits) and shows them.
  void Update(const QIcon& icon, const std::string& tooltip);
  const std::string& Tooltip() const { return tooltip_; }
  // True once the icon is in a tray.
  bool Added() const { return added_; }

  // The optional menu items; none leaves the item out.
  void SetSwitchText(std::optional<std::string> text) { switchText_ = std::move(text); }
  void SetSwitchEnabled(bool enabled) { switchEnabled_ = enabled; }
  void SetScreenInkText(std::optional<std::string> text) { screenInkText_ = std::move(text); }
  void SetUpdateText(std::optional<std::string> text) { updateText_ = std::move(text); }
  // The menu as it opens now: "&Open Pelmorant", the switch (greyed while not enabled), the
  // Screen Ink command, the update, a separator and "&Quit".
  std::vector<MenuItem> MenuItems() const;

  // Receives each command: a menu item's, or kOpenCommand for a left click.
  void SetCommandHandler(std::function<void(int)> handler) { onCommand_ = std::move(handler); }

 private:
  struct Qt;
  void RetryTick();
  void RaiseCommand(int command) const;

  const std::string name_;
  const Log log_;
  std::string tooltip_ = "Pelmorant";
  std::optional<std::string> switchText_, screenInkText_, updateText_;
  bool switchEnabled_ = true;
  bool added_ = false;
  bool retrying_ = false;
  std::function<void(int)> onCommand_;
  std::unique_ptr<Qt> qt_;
};

}  // namespace pelmorant
