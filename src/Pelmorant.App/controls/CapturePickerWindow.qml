// The capture picker: one tile a display, window or part-of-a-screen entry, with its picture,
// name and detail, and the confirm and "Cancel" buttons. CapturePickerWindow (C++) fills it from
// the picker's view model and takes its signals back there.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Window {
    id: window
    objectName: "CapturePickerWindow"

    property string headingText: ""
    property string confirmText: ""
    // One {name, detail, accessibleName} a tile.
    property var items: []
    // One picture address a tile, "" while it has none (the tile stays black).
    property var pictures: []
    property int selectedIndex: -1
    property bool canConfirm: false

    // What the user did: a tile's index when the selection moved (-1 for none), "confirm" or
    // "cancel".
    signal picked(var action)

    color: "#202020"

    onSelectedIndexChanged: grid.currentIndex = selectedIndex

    // Puts the keyboard focus on the selected tile (the first without a selection), or on
    // "Cancel" when there are no tiles.
    function focusStart() {
        if (items.length === 0) {
            cancelButton.forceActiveFocus()
            return
        }
        const index = selectedIndex >= 0 ? selectedIndex : 0
        grid.positionViewAtIndex(index, GridView.Contain)
        grid.forceActiveFocus()
    }

    Item {
        id: root
        objectName: "Root"
        anchors.fill: parent

        // Escape cancels; Enter confirms, or presses the button that has the focus.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                window.picked("cancel")
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                if (window.activeFocusItem === cancelButton)
                    window.picked("cancel")
                else
                    window.picked("confirm")
                event.accepted = true
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Label {
                objectName: "Heading"
                text: window.items.length > 0 ? window.headingText : "There is no display or window to choose."
                color: "#ffffff"
                font.pixelSize: 20
                Layout.leftMargin: 20
                Layout.topMargin: 16
                Layout.rightMargin: 20
                Layout.bottomMargin: 8
            }

            GridView {
                id: grid
                objectName: "Tiles"
                Layout.fillWidth: true
                Layout.fillHeight: true
                leftMargin: 16
                rightMargin: 16
                clip: true
                cellWidth: 248
                cellHeight: 196
                model: window.items.length
                currentIndex: -1
                keyNavigationEnabled: true
                Accessible.name: window.headingText
                onCurrentIndexChanged: if (currentIndex !== window.selectedIndex) window.picked(currentIndex)

                delegate: Item {
                    id: tile
                    required property int index
                    readonly property bool hasPicture: (window.pictures[index] || "") !== ""
                    objectName: "Tile" + index
                    width: grid.cellWidth
                    height: grid.cellHeight
                    Accessible.name: window.items[index].accessibleName
                    ToolTip.text: window.items[index].name
                    ToolTip.visible: hover.hovered
                    ToolTip.delay: 500

                    HoverHandler { id: hover }

                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: tile.GridView.isCurrentItem ? "#35507a" : "transparent"
                    }

                    Column {
                        x: 4
                        y: 4
                        width: 240
                        spacing: 4

                        Rectangle {
                            width: 240
                            height: 135
                            color: "#000000"

                            Image {
                                objectName: "Picture"
                                anchors.fill: parent
                                fillMode: Image.PreserveAspectFit
                                cache: false
                                source: window.pictures[tile.index] || ""
                            }
                        }
                        Label {
                            width: 240
                            text: window.items[tile.index].name
                            elide: Text.ElideRight
                            color: "#ffffff"
                        }
                        Label {
                            width: 240
                            text: window.items[tile.index].detail
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            opacity: 0.7
                            color: "#ffffff"
                        }
                    }

                    TapHandler {
                        onTapped: grid.currentIndex = tile.index
                        onDoubleTapped: {
                            grid.currentIndex = tile.index
                            window.picked("confirm")
                        }
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.margins: 16
                spacing: 8

                Button {
                    id: confirmButton
                    objectName: "ConfirmButton"
                    text: window.confirmText
                    enabled: window.canConfirm
                    highlighted: true
                    Layout.minimumWidth: 100
                    onClicked: window.picked("confirm")
                }
                Button {
                    id: cancelButton
                    objectName: "CancelButton"
                    text: "Cancel"
                    Layout.minimumWidth: 100
                    onClicked: window.picked("cancel")
                }
            }
        }
    }
}
