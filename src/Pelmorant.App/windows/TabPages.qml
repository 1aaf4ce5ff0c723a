import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// The selected tab's page: its title, its main area and its side panel (hideable on Video and
// Photo, with a strip that shows it again). The window's code shows the selected tab's parts.
RowLayout {
    id: root
    required property QtObject vm
    required property QtObject main
    spacing: 8

    ColumnLayout {
        objectName: "ContentGrid"
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "PageTitle"
                Layout.fillWidth: true
                color: Skin.skinText
                font.pixelSize: 20
            }
            Button {
                objectName: "SidePanelToggleButton"
                text: "Hide panel"
                visible: false
                onClicked: main.OnSidePanelToggleClick()
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The Output Feed's preview, shared by Clips, Overlays and Camera.
            ColumnLayout {
                objectName: "PreviewArea"
                anchors.fill: parent
                visible: false

                Rectangle {
                    objectName: "PreviewHost"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    color: "black"
                    radius: 6
                    Item {
                        objectName: "Indicator"
                        anchors.fill: parent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: vm?.IndicatorText ?? ""
                    }
                }
                RowLayout {
                    objectName: "ClipsPreviewBar"
                    Layout.fillWidth: true
                    visible: false
                    Button {
                        objectName: "SwitchButton"
                        text: vm?.SwitchButtonText ?? "Switch"
                        onClicked: main.OnSwitchClick()
                    }
                }
            }
            Repeater {
                model: ["Recording", "Video", "Photo", "Text"]
                delegate: Item {
                    required property string modelData
                    objectName: modelData + "Area"
                    anchors.fill: parent
                    visible: false
                }
            }
            SettingsPage {
                objectName: "SettingsArea"
                anchors.fill: parent
                visible: false
                vm: root.vm
                main: root.main
            }
            Item {
                objectName: "PresentArea"
                anchors.fill: parent
                visible: false
                Item {
                    objectName: "PresentTools"
                    width: parent.width
                    height: parent.height / 2
                }
                Item {
                    objectName: "PresentBoard"
                    y: parent.height / 2
                    width: parent.width
                    height: parent.height / 2
                }
            }
        }
    }
    Rectangle {
        objectName: "ShowPanelStrip"
        Layout.fillHeight: true
        implicitWidth: 40
        visible: false
        radius: 6
        color: Skin.skinSurface
        Button {
            objectName: "SidePanelShowButton"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 32
            text: "\u2039"
            Accessible.name: "Show panel"
            onClicked: main.OnSidePanelShowClick()
        }
    }
    Rectangle {
        objectName: "SidePanel"
        Layout.fillHeight: true
        Layout.preferredWidth: 320
        radius: 8
        color: Skin.skinSurface
        border.color: Skin.skinBorder

        Repeater {
            model: ["Clips", "Overlays", "Recording", "Video", "Photo", "Text"]
            delegate: Item {
                required property string modelData
                objectName: modelData + "SidePanel"
                anchors.fill: parent
                visible: false
            }
        }
        CameraPanel {
            objectName: "CameraSidePanel"
            anchors.fill: parent
            visible: false
            vm: root.vm
            main: root.main
        }
        Item {
            objectName: "PresentSidePanel"
            anchors.fill: parent
            visible: false
            Item {
                objectName: "PresentSideCard"
                anchors.fill: parent
                anchors.margins: 12
            }
        }
    }
}
