import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Pelmorant.Bindings
import Pelmorant.Controls
import Pelmorant.Windows

// The photo editor's canvas: the strip of open pictures, the straightening and zoom controls, the
// scrolling picture with its overlays, the overview, the AI progress and retry area, the empty
// state and the tool bar. `view` (PhotoView) lays out the named elements, renders the picture and
// runs the input; the bindings read `view.photo` and `view.main`, null until attached.
Item {
    id: root
    objectName: "PhotoView"
    required property QtObject view
    readonly property QtObject photo: view?.photo ?? null
    readonly property QtObject mainVm: view?.main ?? null
    readonly property bool hasPicture: root.photo?.HasPicture ?? false

    component ToolButton: Button {
        property string tip
        ToolTip.text: tip
        ToolTip.visible: hovered && tip !== ""
        Accessible.description: tip
    }
    // A dashed outline drawn with a shape; `dash` false draws it solid.
    component Outline: Shape {
        property color stroke: Skin.skinAccent
        property real thickness: 2
        property bool dash: true
        visible: false
        ShapePath {
            strokeColor: stroke
            strokeWidth: thickness
            fillColor: "transparent"
            strokeStyle: dash ? ShapePath.DashLine : ShapePath.SolidLine
            dashPattern: [3, 2]
            PathPolyline {
                path: [Qt.point(0, 0), Qt.point(width, 0), Qt.point(width, height), Qt.point(0, height),
                       Qt.point(0, 0)]
            }
        }
    }
    component Handle: Rectangle {
        width: 12
        height: 12
        radius: 2
        color: "white"
        border.color: Skin.skinAccent
        border.width: 2
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Rectangle {
            objectName: "CanvasFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: Skin.skinSurface
            border.color: Skin.skinBorder
            clip: true

            ColumnLayout {
                objectName: "PictureArea"
                anchors.fill: parent
                anchors.margins: 1
                visible: Conv.VisibleIfTrue(root.hasPicture)
                spacing: 4

                ListView {
                    objectName: "Strip"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    orientation: ListView.Horizontal
                    spacing: 4
                    clip: true
                    model: root.photo?.Strip ?? null
                    currentIndex: -1
                    keyNavigationEnabled: true
                    // The user's choice, by click or arrow keys; the canvas moves it to follow the
                    // view model's selected picture.
                    onCurrentIndexChanged: if (activeFocus) root.view.OnStripSelectionChanged(currentIndex)
                    delegate: ItemDelegate {
                        id: entry
                        required property QtObject item
                        required property int index
                        width: 72
                        height: 52
                        highlighted: ListView.isCurrentItem
                        ToolTip.text: item.Name
                        ToolTip.visible: hovered
                        Accessible.name: item.AccessibleName
                        onClicked: {
                            ListView.view.forceActiveFocus(Qt.MouseFocusReason)
                            ListView.view.currentIndex = index
                            root.view.OnStripSelectionChanged(index)
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: entryMenu.popup()
                        }
                        Menu {
                            id: entryMenu
                            MenuItem {
                                objectName: "StripDeleteItem"
                                text: "Delete"
                                onTriggered: root.view.OnDeleteClick(entry.index)
                            }
                        }
                        // Decoded anew each time the entry is made: nothing is cached.
                        contentItem: Image {
                            objectName: "StripThumbnail"
                            source: root.view.Thumbnail(entry.index)
                            sourceSize.height: 144
                            cache: false
                            asynchronous: true
                            fillMode: Image.PreserveAspectFit
                        }
                        Rectangle {
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 4
                            width: 8
                            height: 8
                            radius: 4
                            color: Skin.skinAccent
                            visible: Conv.VisibleIfTrue(item.HasUnsavedEdits)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    spacing: 4

                    Slider {
                        objectName: "Ruler"
                        Layout.preferredWidth: 200
                        from: -45
                        to: 45
                        stepSize: 0
                        Accessible.name: "Straighten"
                        onValueChanged: root.view.OnRulerChanged(value)
                        onPressedChanged: if (!pressed) root.view.OnRulerReleased()
                        Keys.onReleased: root.view.OnRulerReleased()
                        TapHandler { onDoubleTapped: root.view.OnRulerDoubleTapped() }
                    }
                    Text {
                        objectName: "AngleText"
                        text: root.photo?.AngleText ?? ""
                        color: Skin.skinText
                    }
                    Item { Layout.fillWidth: true }
                    ToolButton {
                        objectName: "ZoomOutButton"
                        text: "\u2212"
                        tip: "Zoom out (Ctrl+minus, or Ctrl+wheel)"
                        Accessible.name: "Zoom out"
                        onClicked: root.view.OnZoomOutClick()
                    }
                    Button {
                        objectName: "ZoomReadout"
                        text: root.photo?.ZoomText ?? ""
                        Accessible.name: "Zoom percentage"
                        onClicked: root.view.OnZoomReadoutClick()
                    }
                    TextField {
                        objectName: "ZoomEdit"
                        visible: false
                        Layout.preferredWidth: 72
                        Accessible.name: "Zoom percentage"
                        Keys.onPressed: event => { event.accepted = root.view.OnZoomEditKeyDown(event.key) }
                        onActiveFocusChanged: if (!activeFocus) root.view.OnZoomEditLostFocus()
                    }
                    ToolButton {
                        objectName: "ZoomInButton"
                        text: "+"
                        tip: "Zoom in (Ctrl+plus, or Ctrl+wheel)"
                        Accessible.name: "Zoom in"
                        onClicked: root.view.OnZoomInClick()
                    }
                    ToolButton {
                        objectName: "ZoomFitButton"
                        text: "Fit"
                        tip: "Fit to the window (Ctrl+0)"
                        onClicked: root.view.OnZoomFitClick()
                    }
                    ToolButton {
                        objectName: "ZoomActualButton"
                        text: "1:1"
                        tip: "Actual pixels (Ctrl+1)"
                        Accessible.name: "Actual pixels"
                        onClicked: root.view.OnZoomActualClick()
                    }
                    Text {
                        objectName: "ZoomText"
                        text: root.photo?.ZoomText ?? ""
                        color: Skin.skinMuted
                    }
                }
                Item {
                    objectName: "Stage"
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    // Pointer input across the viewer, also where no picture lies: the viewer
                    // itself takes none, as the canvas moves it.
                    PointerLayer {
                        objectName: "ViewerInput"
                        anchors.fill: parent
                        view: root.view
                    }
                    Flickable {
                        objectName: "Viewer"
                        anchors.fill: parent
                        interactive: false
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.horizontal: ScrollBar { objectName: "ViewerHorizontalBar" }
                        ScrollBar.vertical: ScrollBar { objectName: "ViewerVerticalBar" }

                        Item {
                            objectName: "PictureHost"
                            x: 24
                            y: 24

                            PhotoBitmapItem {
                                objectName: "PictureImage"
                                anchors.fill: parent
                            }
                            Item {
                                objectName: "StrokeLayer"
                                anchors.fill: parent
                                // One stroke a shape: {size, points: [x0, y0, x1, y1, ...]} in view units.
                                property var strokes: []
                                Repeater {
                                    model: parent.strokes
                                    delegate: Shape {
                                        required property var modelData
                                        ShapePath {
                                            strokeColor: Skin.skinAccent
                                            strokeWidth: modelData.size
                                            fillColor: "transparent"
                                            capStyle: ShapePath.RoundCap
                                            joinStyle: ShapePath.RoundJoin
                                            PathPolyline { path: modelData.points }
                                        }
                                    }
                                }
                            }
                            PointerLayer {
                                objectName: "CropLayer"
                                anchors.fill: parent
                                view: root.view

                                Rectangle { objectName: "ShadeTop"; color: "#80000000" }
                                Rectangle { objectName: "ShadeBottom"; color: "#80000000" }
                                Rectangle { objectName: "ShadeLeft"; color: "#80000000" }
                                Rectangle { objectName: "ShadeRight"; color: "#80000000" }
                                Rectangle {
                                    objectName: "CropFrame"
                                    color: "transparent"
                                    border.color: "white"
                                    border.width: 1
                                }
                                Handle { objectName: "CropHandleTopLeft" }
                                Handle { objectName: "CropHandleTopRight" }
                                Handle { objectName: "CropHandleBottomLeft" }
                                Handle { objectName: "CropHandleBottomRight" }
                                Rectangle {
                                    objectName: "PastedFrame"
                                    visible: false
                                    color: "transparent"
                                    border.color: Skin.skinAccent
                                    border.width: 2
                                    transform: Rotation { objectName: "PastedRotation" }
                                }
                                Handle { objectName: "PastedHandleTopLeft"; visible: false }
                                Handle { objectName: "PastedHandleTopRight"; visible: false }
                                Handle { objectName: "PastedHandleBottomLeft"; visible: false }
                                Handle { objectName: "PastedHandleBottomRight"; visible: false }
                                Handle { objectName: "PastedRotateHandle"; visible: false; radius: 6 }
                                Rectangle {
                                    objectName: "BlurPreview"
                                    visible: false
                                    color: "#402F6BEB"
                                    border.color: Skin.skinAccent
                                }
                                Item {
                                    objectName: "GroupLayer"
                                    // One dashed rectangle a member: {x, y, width, height, angle}.
                                    property var poses: []
                                    Repeater {
                                        model: parent.poses
                                        delegate: Outline {
                                            required property var modelData
                                            visible: true
                                            stroke: marquee.stroke
                                            x: modelData.x
                                            y: modelData.y
                                            width: modelData.width
                                            height: modelData.height
                                            rotation: modelData.angle
                                        }
                                    }
                                }
                                Outline { id: marquee; objectName: "Marquee" }
                                Shape {
                                    id: calloutPreview
                                    objectName: "CalloutPreview"
                                    visible: false
                                    property point from
                                    property point to
                                    ShapePath {
                                        strokeColor: Skin.skinAccent
                                        strokeWidth: 2
                                        PathPolyline { path: [calloutPreview.from, calloutPreview.to] }
                                    }
                                }
                                Shape {
                                    id: strokePreview
                                    objectName: "StrokePreview"
                                    visible: false
                                    property var points: []
                                    property color stroke: Skin.skinAccent
                                    property real thickness: 2
                                    ShapePath {
                                        strokeColor: strokePreview.stroke
                                        strokeWidth: strokePreview.thickness
                                        fillColor: "transparent"
                                        capStyle: ShapePath.RoundCap
                                        joinStyle: ShapePath.RoundJoin
                                        PathPolyline { path: strokePreview.points }
                                    }
                                }
                                // The shape previews lie a half stroke outside the dragged
                                // rectangle, so that the stroke's middle runs along it.
                                Shape {
                                    id: rectanglePreview
                                    objectName: "RectanglePreview"
                                    visible: false
                                    property color stroke: Skin.skinAccent
                                    property real thickness: 2
                                    property color fill: "transparent"
                                    readonly property real inset: thickness / 2
                                    ShapePath {
                                        strokeColor: rectanglePreview.stroke
                                        strokeWidth: rectanglePreview.thickness
                                        fillColor: rectanglePreview.fill
                                        joinStyle: ShapePath.MiterJoin
                                        PathPolyline {
                                            readonly property real l: rectanglePreview.inset
                                            readonly property real r: rectanglePreview.width - rectanglePreview.inset
                                            readonly property real b: rectanglePreview.height - rectanglePreview.inset
                                            path: [Qt.point(l, l), Qt.point(r, l), Qt.point(r, b), Qt.point(l, b),
                                                   Qt.point(l, l)]
                                        }
                                    }
                                }
                                Shape {
                                    id: ellipsePreview
                                    objectName: "EllipsePreview"
                                    visible: false
                                    property color stroke: Skin.skinAccent
                                    property real thickness: 2
                                    property color fill: "transparent"
                                    ShapePath {
                                        strokeColor: ellipsePreview.stroke
                                        strokeWidth: ellipsePreview.thickness
                                        fillColor: ellipsePreview.fill
                                        PathAngleArc {
                                            centerX: ellipsePreview.width / 2
                                            centerY: ellipsePreview.height / 2
                                            radiusX: Math.max(0, (ellipsePreview.width - ellipsePreview.thickness) / 2)
                                            radiusY: Math.max(0, (ellipsePreview.height - ellipsePreview.thickness) / 2)
                                            sweepAngle: 360
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "Overview"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.rightMargin: 16
                        anchors.bottomMargin: 16
                        width: overviewCanvas.width + 8
                        height: overviewCanvas.height + 8
                        visible: false
                        radius: 4
                        color: Skin.skinSurface
                        border.color: Skin.skinBorder

                        PointerLayer {
                            id: overviewCanvas
                            objectName: "OverviewCanvas"
                            x: 4
                            y: 4
                            view: root.view

                            PhotoBitmapItem {
                                objectName: "OverviewPicture"
                            }
                            Rectangle {
                                objectName: "OverviewViewport"
                                color: "transparent"
                                border.color: Skin.skinAccent
                                border.width: 2
                            }
                            HoverHandler { id: overviewHover }
                            ToolTip {
                                objectName: "OverviewToolTip"
                                text: "Drag to move around the picture"
                                visible: enabled && overviewHover.hovered
                            }
                        }
                    }
                    ColumnLayout {
                        anchors.top: parent.top
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.topMargin: 12
                        width: Math.min(parent.width - 24, 420)
                        spacing: 6

                        Rectangle {
                            objectName: "AiBusyPanel"
                            Layout.fillWidth: true
                            implicitHeight: busyRow.implicitHeight + 16
                            visible: Conv.VisibleIfTrue(root.photo?.IsAiBusy ?? false)
                            radius: 6
                            color: Skin.skinSurface
                            border.color: Skin.skinBorder
                            RowLayout {
                                id: busyRow
                                anchors.fill: parent
                                anchors.margins: 8
                                BusyIndicator {
                                    objectName: "AiBusyRing"
                                    running: root.photo?.IsAiBusy ?? false
                                    implicitWidth: 24
                                    implicitHeight: 24
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Text {
                                        objectName: "AiStatusText"
                                        Layout.fillWidth: true
                                        text: root.photo?.AiStatus ?? ""
                                        color: Skin.skinText
                                        wrapMode: Text.Wrap
                                    }
                                    ProgressBar {
                                        objectName: "AiProgressBar"
                                        Layout.fillWidth: true
                                        from: 0
                                        to: 1
                                        visible: false
                                    }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "AiRetryPanel"
                            Layout.fillWidth: true
                            implicitHeight: retryRow.implicitHeight + 16
                            visible: Conv.VisibleIfTrue(root.photo?.CanRetryAi ?? false)
                            radius: 6
                            color: Skin.skinSurface
                            border.color: Skin.skinBorder
                            RowLayout {
                                id: retryRow
                                anchors.fill: parent
                                anchors.margins: 8
                                Text {
                                    objectName: "AiErrorText"
                                    Layout.fillWidth: true
                                    text: root.photo?.AiError ?? ""
                                    color: Skin.skinText
                                    wrapMode: Text.Wrap
                                }
                                Button {
                                    objectName: "RetryAiButton"
                                    text: "Retry"
                                    onClicked: root.view.OnRetryAiClick()
                                }
                            }
                        }
                    }
                }
            }
            ColumnLayout {
                objectName: "NoPicturePanel"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: Conv.CollapsedIfTrue(root.hasPicture)
                spacing: 12

                Text {
                    objectName: "EmptyTextBlock"
                    Layout.fillWidth: true
                    text: root.photo?.EmptyText ?? ""
                    color: Skin.skinMuted
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8
                    ToolButton {
                        objectName: "EmptyOpenButton"
                        text: "Open"
                        tip: "Open a picture (Ctrl+O)"
                        onClicked: root.view.OnOpenClick()
                    }
                    ToolButton {
                        objectName: "EmptySnapshotButton"
                        text: "Snapshot"
                        tip: root.mainVm?.SnapshotButtonToolTip ?? "Take a Snapshot"
                        onClicked: root.view.OnSnapshotClick()
                    }
                    ToolButton {
                        objectName: "EmptyPasteButton"
                        text: "Paste"
                        tip: "Paste a picture (Ctrl+V)"
                        onClicked: root.view.OnPasteClick()
                    }
                }
            }
        }
        Flow {
            objectName: "ToolBar"
            Layout.fillWidth: true
            spacing: 4

            ToolButton {
                objectName: "OpenButton"
                onClicked: root.view.OnOpenClick()
                text: "Open"
                tip: "Open a picture (Ctrl+O)"
            }
            ToolButton {
                objectName: "SnapshotButton"
                onClicked: root.view.OnSnapshotClick()
                text: "Snapshot"
                tip: root.mainVm?.SnapshotButtonToolTip ?? "Take a Snapshot"
            }
            ToolButton {
                objectName: "PhotoGrabTextButton"
                onClicked: root.view.OnGrabTextClick()
                text: "Grab text"
                tip: root.mainVm?.GrabTextButtonToolTip ?? "Copy the text in a part of the screen"
            }
            ToolButton {
                objectName: "RotateLeftButton"
                onClicked: root.view.OnRotateLeftClick()
                text: "Rotate left"
                enabled: root.photo?.HasPicture ?? false
            }
            ToolButton {
                objectName: "RotateRightButton"
                onClicked: root.view.OnRotateRightClick()
                text: "Rotate right"
                enabled: root.photo?.HasPicture ?? false
            }
            ToolButton {
                objectName: "FlipHorizontalButton"
                onClicked: root.view.OnFlipHorizontalClick()
                text: "Flip horizontally"
                enabled: root.photo?.HasPicture ?? false
            }
            ToolButton {
                objectName: "FlipVerticalButton"
                onClicked: root.view.OnFlipVerticalClick()
                text: "Flip vertically"
                enabled: root.photo?.HasPicture ?? false
            }
            PlainComboBox {
                objectName: "AspectBox"
                enabled: root.photo?.HasPicture ?? false
                Accessible.name: "Crop shape"
                model: ["Free", "Square", "Widescreen (16:9)", "Standard (4:3)"]
                onCurrentIndexChanged: root.view.OnAspectChanged(currentIndex)
            }
            ToolButton {
                objectName: "UndoButton"
                onClicked: root.view.OnUndoClick()
                text: "Undo"
                tip: "Undo (Ctrl+Z)"
                enabled: root.photo?.CanUndo ?? false
            }
            ToolButton {
                objectName: "RedoButton"
                onClicked: root.view.OnRedoClick()
                text: "Redo"
                tip: "Redo (Ctrl+Y)"
                enabled: root.photo?.CanRedo ?? false
            }
            Rectangle {
                objectName: "SelectionSeparator"
                width: 1
                height: 28
                color: Skin.skinBorder
                visible: Conv.VisibleIfTrue(root.photo?.HasSelection ?? false)
            }
            ToolButton {
                objectName: "AlignButton"
                text: "Align"
                visible: Conv.VisibleIfTrue(root.photo?.HasGroup ?? false)
                onClicked: alignMenu.open()
                Menu {
                    id: alignMenu
                    objectName: "AlignMenu"
                    Repeater {
                        model: [["Left", "Left"], ["Centre", "Centre"], ["Right", "Right"], ["Top", "Top"],
                                ["Middle", "Middle"], ["Bottom", "Bottom"]]
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "Align" + modelData[0]
                            property string tag: modelData[0]
                            text: modelData[1]
                            onTriggered: root.view.OnAlignClick(tag)
                        }
                    }
                }
            }
            ToolButton {
                objectName: "CropToSelectionButton"
                onClicked: root.view.OnCropToSelectionClick()
                text: "Crop to selection"
                visible: Conv.VisibleIfTrue(root.photo?.HasSelection ?? false)
            }
            ToolButton {
                objectName: "BringToFrontButton"
                onClicked: root.view.OnBringToFrontClick()
                text: "Bring to front"
                visible: Conv.VisibleIfTrue(root.photo?.HasSelectedPastedImage ?? false)
            }
            ToolButton {
                objectName: "SendToBackButton"
                onClicked: root.view.OnSendToBackClick()
                text: "Send to back"
                visible: Conv.VisibleIfTrue(root.photo?.HasSelectedPastedImage ?? false)
            }
            ToolButton {
                objectName: "RemoveLayerButton"
                onClicked: root.view.OnRemovePastedClick()
                text: "Remove"
                visible: Conv.VisibleIfTrue(root.photo?.HasSelection ?? false)
            }
        }
    }
    // Files dropped from the file manager; a picture dragged out of the editor is refused.
    DropArea {
        objectName: "CanvasDrop"
        anchors.fill: parent
        onEntered: drag => { drag.accepted = root.view.OnDragOver(drag.formats) }
        onDropped: drop => {
            if (root.view.OnDrop(drop.urls, drop.formats, Qt.point(drop.x, drop.y)))
                drop.accept(Qt.CopyAction)
        }
    }
}
