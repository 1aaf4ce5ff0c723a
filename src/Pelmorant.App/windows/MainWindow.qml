import QtQuick
import QtQuick.Layouts
import Pelmorant.Controls

// The main window: the start-up panel, the add-on chooser or the main content, one at a time,
// and the toast over them. `main` is the window's code: the elements' signals call its handlers
// and it fills and shows the named elements.
Window {
    id: window
    required property QtObject bindings
    required property QtObject main
    required property var tabs
    readonly property QtObject vm: bindings.ViewModel
    readonly property QtObject chooser: bindings.Chooser
    color: Skin.skinBackground

    Item {
        objectName: "Root"
        anchors.fill: parent

        Backdrop {
            objectName: "Backdrop"
            anchors.fill: parent
        }

        RowLayout {
            objectName: "MainContent"
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8
            visible: false

            NavigationRail {
                Layout.fillHeight: true
                tabs: window.tabs
                main: window.main
                vm: window.vm
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8

                ColumnLayout {
                    objectName: "BarStack"
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "TitleText"
                            Layout.fillWidth: true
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
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    vm: window.vm
                    main: window.main
                }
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
        Item {
            objectName: "GuestFullScreenLayer"
            anchors.fill: parent
            visible: false
        }
        ToastBar {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            main: window.main
        }
    }
}
