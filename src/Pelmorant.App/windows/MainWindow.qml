import QtQuick
import QtQuick.Layouts
import Pelmorant.Controls

// The main window: the start-up panel, the add-on chooser or the main content, one at a time,
// and the toast over them. `main` is the window's code: the elements' signals call its handlers
// and it fills and shows the named elements.
SkinnedWindow {
    id: window
    required property QtObject bindings
    required property QtObject main
    required property var tabs
    readonly property QtObject vm: bindings.ViewModel
    readonly property QtObject chooser: bindings.Chooser

    Item {
        objectName: "Root"
        anchors.fill: parent

        Backdrop {
            objectName: "Backdrop"
            anchors.fill: parent
        }

        // The top bars span the window above the rail, unless even the rail's icons do not fit
        // below them: then they move beside the rail, which takes the full height.
        GridLayout {
            id: content
            objectName: "MainContent"
            // Whether the top bars sit beside the rail.
            property bool barsBeside: false
            readonly property real railAvailable: height - rowSpacing - bars.height

            function fitRail() {
                const beside = RailLayout.BarsBeside(bars.height, railAvailable, rail.neededHeight)
                if (beside !== barsBeside)
                    barsBeside = beside
            }

            anchors.fill: parent
            anchors.margins: 8
            columns: 2
            rowSpacing: 8
            columnSpacing: 8
            visible: false
            onHeightChanged: Qt.callLater(fitRail)

            NavigationRail {
                id: rail
                Layout.row: content.barsBeside ? 0 : 1
                Layout.rowSpan: content.barsBeside ? 2 : 1
                Layout.column: 0
                Layout.fillHeight: true
                tabs: window.tabs
                main: window.main
                vm: window.vm
                onNeededHeightChanged: Qt.callLater(content.fitRail)
            }
            ColumnLayout {
                id: bars
                objectName: "BarStack"
                Layout.row: 0
                Layout.column: content.barsBeside ? 1 : 0
                Layout.columnSpan: content.barsBeside ? 1 : 2
                Layout.fillWidth: true
                Layout.fillHeight: false
                spacing: 6
                onHeightChanged: Qt.callLater(content.fitRail)

                RowLayout {
                    Layout.fillWidth: true
                    // The window's title inside the window; the window manager's frame holds the
                    // window buttons. Full screen has no title.
                    Text {
                        objectName: "TitleText"
                        Layout.fillWidth: true
                        visible: window.visibility !== Window.FullScreen
                        color: Skin.skinText
                        font.pixelSize: 15
                        font.bold: true
                    }
                    StatusChip { vm: window.vm }
                }
                NoticeArea {
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    vm: window.vm
                    main: window.main
                }
            }
            TabPages {
                Layout.row: 1
                Layout.column: 1
                Layout.fillWidth: true
                Layout.fillHeight: true
                vm: window.vm
                main: window.main
            }
        }
        AddOnChooserArea {
            anchors.fill: parent
            chooser: window.chooser
            main: window.main
        }
        StartupPanel {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 560)
            main: window.main
        }
        // The guest view while it fills the screen: the window moves it here and back.
        Rectangle {
            objectName: "GuestFullScreenLayer"
            anchors.fill: parent
            visible: false
            color: Skin.skinBackground
            Keys.onPressed: event => event.accepted = window.main.markup.OnGuestFullScreenKeyDown(event.key)
        }
        ToastBar {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            main: window.main
        }
    }
}
