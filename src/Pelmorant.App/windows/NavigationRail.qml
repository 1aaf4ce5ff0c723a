import QtQuick
import Pelmorant.Controls

// The main window's navigation rail (MainRail) wired to the window: a change of the selection
// calls the window's OnPanelChanged with the previous index; the compact choice is the view
// model's RailCompact (saved with the preferences), which the collapse button flips once a view
// model is attached.
MainRail {
    required property var tabs
    required property QtObject main
    property QtObject vm

    userCompact: vm ? vm.RailCompact === true : false
    onChosen: previous => main.OnPanelChanged(previous)
    onCompactToggled: compact => {
        if (vm)
            vm.RailCompact = compact
    }
}
