import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes

// The canvases over the preview surface: the selection box of the selected overlay with its four
// corner handles, and over it, while a drawing is made, the draw canvas with the line of the
// stroke being drawn. `main.canvas` (PreviewCanvas) places them and runs their pointer work, in
// the surface's units; a right tap on the box or a handle opens the selected pet's actions there.
Item {
    id: root
    required property QtObject vm
    required property QtObject main
    // The preview surface, whose units the positions are in.
    required property Item surface
    // The preview frame, which takes the keys after a press.
    required property Item frame
    readonly property QtObject canvas: main.canvas
    readonly property QtObject overlays: main.overlays

    // Rebuilds the pet action menu from the selected pet's actions and opens it at `point` on
    // `item`; nothing without actions.
    function openPetMenu(item, point) {
        const actions = overlays.petActions
        while (petMenu.count > 0)
            petMenu.takeItem(0).destroy()
        if (actions.length === 0)
            return
        for (const action of actions)
            petMenu.addItem(petMenuItem.createObject(null, { name: action.name, text: action.title, shortcutText: action.hotkey }))
        petMenu.popup(item, point)
    }

    Item {
        objectName: "SelectionCanvas"
        anchors.fill: parent

        // The box ("Move") and its four corner handles, each named for the part it drags.
        Repeater {
            model: ["Move", "TopLeft", "TopRight", "BottomLeft", "BottomRight"]
            delegate: Rectangle {
                id: part
                required property string modelData
                readonly property bool isBox: modelData === "Move"
                readonly property rect corners: root.canvas.corners
                objectName: isBox ? "SelectionBox" : "SelectionHandle" + modelData
                visible: root.canvas.boxVisible
                width: isBox ? root.canvas.box.width : 12
                height: isBox ? root.canvas.box.height : 12
                x: isBox ? root.canvas.box.x
                         : (modelData.endsWith("Right") ? corners.x + corners.width : corners.x) - width / 2
                y: isBox ? root.canvas.box.y
                         : (modelData.startsWith("Bottom") ? corners.y + corners.height : corners.y) - height / 2
                color: isBox ? "transparent" : "white"
                border.color: isBox ? "white" : "#0A6CFF"
                border.width: 2
                ToolTip.visible: isBox && drag.containsMouse && !drag.pressed && ToolTip.text !== ""
                ToolTip.text: root.vm?.SelectedOverlayPosition ?? ""
                ToolTip.delay: 500

                // Dashed look of the box: a dark line inside the light one.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    visible: part.isBox && part.width > 4 && part.height > 4
                    color: "transparent"
                    border.color: "#80000000"
                    border.width: 1
                }
                MouseArea {
                    id: drag
                    anchors.fill: parent
                    anchors.margins: part.isBox ? 0 : -2
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: part.isBox
                    cursorShape: part.isBox ? Qt.SizeAllCursor
                                            : (part.modelData === "TopLeft" || part.modelData === "BottomRight" ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor)
                    onPressed: mouse => {
                        const at = mapToItem(root.surface, mouse.x, mouse.y)
                        mouse.accepted = root.canvas.OnDragPressed(part.modelData, mouse.buttons, at.x, at.y)
                        if (mouse.accepted)
                            root.frame.forceActiveFocus()
                    }
                    onPositionChanged: mouse => {
                        const at = mapToItem(root.surface, mouse.x, mouse.y)
                        root.canvas.OnDragMoved(at.x, at.y)
                    }
                    onReleased: root.canvas.OnDragReleased()
                    onCanceled: root.canvas.OnDragCaptureLost()
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: eventPoint => root.openPetMenu(part, eventPoint.position)
                }
            }
        }
    }

    MouseArea {
        objectName: "DrawCanvas"
        anchors.fill: parent
        visible: root.vm?.IsDrawingOverlay ?? false
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.CrossCursor
        onPressed: mouse => {
            const at = mapToItem(root.surface, mouse.x, mouse.y)
            mouse.accepted = root.canvas.OnDrawPressed(mouse.buttons, at.x, at.y)
            if (mouse.accepted)
                root.frame.forceActiveFocus()
        }
        onPositionChanged: mouse => {
            const at = mapToItem(root.surface, mouse.x, mouse.y)
            root.canvas.OnDrawMoved(at.x, at.y)
        }
        onReleased: mouse => {
            const at = mapToItem(root.surface, mouse.x, mouse.y)
            root.canvas.OnDrawReleased(at.x, at.y)
        }
        onCanceled: root.canvas.OnDrawCaptureLost()

        Shape {
            anchors.fill: parent
            ShapePath {
                objectName: "StrokeLine"
                strokeColor: root.canvas.strokeColor
                strokeWidth: root.canvas.strokeWidth
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathPolyline { path: root.canvas.strokePoints }
            }
        }
    }

    Menu {
        id: petMenu
        objectName: "PetActionMenu"
    }
    // One pet action: its title, and its hotkey as the shortcut text when it has one.
    Component {
        id: petMenuItem
        MenuItem {
            id: actionItem
            property string name
            property string shortcutText
            objectName: "PetAction" + name
            onTriggered: root.overlays.OnPetActionClick(name)
            contentItem: RowLayout {
                spacing: 16
                Text {
                    Layout.fillWidth: true
                    text: actionItem.text
                    color: actionItem.palette.text
                }
                Text {
                    objectName: "PetActionShortcut" + actionItem.name
                    text: actionItem.shortcutText
                    visible: text !== ""
                    color: actionItem.palette.placeholderText
                }
            }
        }
    }
}
