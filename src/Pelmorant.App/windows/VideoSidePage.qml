import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelmorant.Bindings
import Pelmorant.Controls

// The Video tab's side page: the project picker and its menu, Export with its options, the open
// project's footage, the selected segments' volume, placement and Blur area, and the status of a
// running export or shrink. `main.video` (VideoSidePage)
// runs its buttons, keys and drags; a row hands it its item. Footage rows drag out to the
// timeline (an internal drag with the key "Pelmorant.Footage"); files from other programs drop
// onto the list; while a row is dragged the timeline's DraggedFootage is its item.
ColumnLayout {
    id: root
    required property QtObject vm
    required property QtObject main
    // The timeline's canvas (EditTimelineView), whose DraggedFootage a drag sets.
    property QtObject timeline: null
    readonly property QtObject video: main.video

    component Caption: Text {
        Layout.fillWidth: true
        color: Skin.skinText
        font.bold: true
    }
    component StatusLine: Text {
        Layout.fillWidth: true
        color: Skin.skinText
        wrapMode: Text.Wrap
    }

    spacing: 6

    // The project row.
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 12
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        spacing: 6

        PlainComboBox {
            id: projectPicker
            objectName: "EditProjectPicker"
            Layout.fillWidth: true
            model: root.vm?.EditProjects ?? null
            displayText: root.vm?.OpenEditProject?.Name ?? ""
            Accessible.name: "Project"
            delegate: ItemDelegate {
                required property QtObject item
                required property int index
                width: projectPicker.width
                text: item.Name ?? ""
                highlighted: projectPicker.highlightedIndex === index
                Accessible.name: item.AccessibleName ?? ""
            }
            // The picker shows the open project; only the user's choice opens another one, so a
            // renamed or added project moves the index without opening anything.
            function follow() {
                currentIndex = root.video.OpenProjectIndex()
            }
            onActivated: index => root.video.OnProjectSelectionChanged(index)
            onCountChanged: follow()
            Keys.priority: Keys.BeforeItem
            Keys.onPressed: event => event.accepted = root.video.OnProjectPickerKeyDown(event.key, popup.visible)
            Connections {
                target: root.vm ? root.vm.notifier("OpenEditProject") : null
                function onNotified() {
                    projectPicker.follow()
                }
            }
        }
        Button {
            id: projectMenuButton
            objectName: "EditProjectMenuButton"
            implicitWidth: 40
            text: "\u2026"
            Accessible.name: "Project menu"
            onClicked: projectMenu.open()

            Menu {
                id: projectMenu
                objectName: "EditProjectMenu"
                y: projectMenuButton.height
                MenuItem {
                    objectName: "EditNewProject"
                    text: "New project"
                    onTriggered: root.video.OnNewProjectClick()
                }
                MenuItem {
                    objectName: "EditRenameProject"
                    text: "Rename"
                    enabled: Conv.IsSet(root.vm?.OpenEditProject ?? null)
                    onTriggered: root.video.OnRenameProjectClick()
                }
                MenuItem {
                    objectName: "EditDeleteProject"
                    text: "Delete"
                    enabled: Conv.IsSet(root.vm?.OpenEditProject ?? null)
                    onTriggered: root.video.OnDeleteProjectClick()
                }
                MenuItem {
                    objectName: "EditShrinkVideo"
                    text: "Shrink a video"
                    enabled: root.vm?.CanShrinkVideo ?? false
                    onTriggered: root.video.OnShrinkVideoClick()
                }
            }
        }
        Button {
            id: exportButton
            objectName: "EditExportButton"
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            text: "Export"
            enabled: root.vm?.CanExportEdit ?? false
            ToolTip.text: root.video.exportTip
            ToolTip.visible: hovered
            onClicked: exportFlyout.open()

            Popup {
                id: exportFlyout
                objectName: "EditExportFlyout"
                y: exportButton.height + 4
                x: exportButton.width - width
                width: 280
                padding: 12
                background: Rectangle {
                    radius: 8
                    color: Skin.skinSurface
                    border.color: Skin.skinBorder
                }
                contentItem: ColumnLayout {
                    spacing: 8
                    PlainCheckBox {
                        id: shrinkBox
                        objectName: "EditExportShrinkBox"
                        text: "Make it smaller"
                        onToggled: shrinkWay.write(checked)
                        TwoWay { id: shrinkWay; control: shrinkBox; shows: "checked"; source: root.vm; member: "ShrinkEditExport" }
                    }
                    Text { text: "Resolution"; color: Skin.skinText }
                    PlainComboBox {
                        id: resolutionPicker
                        objectName: "EditExportResolutionPicker"
                        Layout.fillWidth: true
                        model: ["Original", "1080p", "720p", "480p"]
                        enabled: root.vm?.ShrinkEditExport ?? false
                        Accessible.name: "Resolution"
                        onActivated: resolutionWay.write(currentIndex)
                        TwoWay { id: resolutionWay; control: resolutionPicker; shows: "currentIndex"; source: root.vm; member: "ShrinkResolutionIndex" }
                    }
                    Text { text: "Quality"; color: Skin.skinText }
                    PlainComboBox {
                        id: qualityPicker
                        objectName: "EditExportQualityPicker"
                        Layout.fillWidth: true
                        model: ["High", "Medium", "Small"]
                        enabled: root.vm?.ShrinkEditExport ?? false
                        Accessible.name: "Quality"
                        onActivated: qualityWay.write(currentIndex)
                        TwoWay { id: qualityWay; control: qualityPicker; shows: "currentIndex"; source: root.vm; member: "ShrinkQualityIndex" }
                    }
                    NumberBox {
                        id: sizeLimitBox
                        objectName: "EditExportSizeLimitBox"
                        Layout.fillWidth: true
                        header: "Fit under (MB)"
                        minimum: 0
                        enabled: root.vm?.ShrinkEditExport ?? false
                        onEdited: value => sizeLimitWay.write(value)
                        TwoWay { id: sizeLimitWay; control: sizeLimitBox; shows: "value"; source: root.vm; member: "ShrinkFitUnderMb" }
                    }
                    Text {
                        objectName: "EditExportEstimate"
                        Layout.fillWidth: true
                        text: root.vm?.EditExportEstimateText ?? ""
                        visible: root.vm ? Conv.VisibleIf(root.vm.EditExportEstimateText) : false
                        color: Skin.skinMuted
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "EditExportStartButton"
                        Layout.alignment: Qt.AlignRight
                        text: "Export"
                        enabled: root.vm?.CanExportEdit ?? false
                        onClicked: {
                            if (root.video.OnEditExportClick())
                                exportFlyout.close()
                        }
                    }
                }
            }
        }
    }

    // The footage header.
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Caption { text: "Footage" }
        Button {
            objectName: "EditAddFootageButton"
            text: "Add footage"
            enabled: root.vm?.CanAddEditFootage ?? false
            onClicked: root.video.OnAddFootageClick()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Text {
            objectName: "EditFootageNote"
            Layout.fillWidth: true
            text: Conv.InfoTipLine(root.video.footageNote)
            color: Skin.skinMuted
            wrapMode: Text.Wrap
        }
        InfoTip { objectName: "EditFootageNoteTip"; text: Conv.InfoTipMore(root.video.footageNote) }
    }

    // The footage list. The list does not flick: a row's vertical drag is a drag to the timeline,
    // and the wheel and the scroll bar scroll it.
    ListView {
        id: footageList
        objectName: "EditFootageList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 6
        Layout.rightMargin: 6
        clip: true
        interactive: false
        keyNavigationEnabled: true
        activeFocusOnTab: true
        spacing: 2
        model: root.vm?.EditFootage ?? null
        Accessible.role: Accessible.List
        Accessible.name: "Footage"
        ScrollBar.vertical: ScrollBar {}
        // Only while the list itself has the focus, not a row's button.
        Keys.priority: Keys.BeforeItem
        Keys.onPressed: event => {
            const focused = Window.activeFocusItem
            event.accepted = (focused === footageList || (focused !== null && focused === currentItem))
                             && root.video.OnFootageListKeyDown(event.key, currentItem?.item ?? null)
        }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const list = footageList
                const wanted = list.contentY - event.angleDelta.y / 120 * 48
                list.contentY = Math.max(list.originY, Math.min(list.originY + list.contentHeight - list.height, wanted))
            }
        }

        delegate: Rectangle {
            id: footageRow
            required property QtObject item
            required property int index
            readonly property string name: item.Name ?? ""
            readonly property bool missing: item.IsMissing ?? false
            objectName: "EditFootageRow" + name
            width: ListView.view.width
            implicitHeight: 56
            radius: 4
            color: ListView.isCurrentItem && footageList.activeFocus ? Skin.skinSurface2 : "transparent"
            Accessible.role: Accessible.ListItem
            Accessible.name: item.AccessibleName ?? ""
            // A late thumbnail gives the row a new item: a running drag carries that one on.
            onItemChanged: if (dragProxy.source === footageRow) dragProxy.carry(item)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                spacing: 8

                // The picture and the texts take the clicks and drags; the buttons keep theirs.
                RowLayout {
                    objectName: "EditFootageGrip" + footageRow.name
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 8

                    TapHandler {
                        onTapped: {
                            footageList.currentIndex = footageRow.index
                            footageList.forceActiveFocus()
                        }
                        onDoubleTapped: root.video.OnFootageDoubleTapped(footageRow.item)
                    }
                    DragHandler {
                        target: null
                        onActiveChanged: {
                            if (active && root.video.CanDragFootage(footageRow.item))
                                dragProxy.start(footageRow, centroid.scenePosition)
                        }
                        onCentroidChanged: {
                            if (active && dragProxy.source === footageRow)
                                dragProxy.moveTo(centroid.scenePosition)
                        }
                        // Told after the handler let go: a release drops, a lost grab cancels.
                        onGrabChanged: (transition, point) => {
                            if (dragProxy.source !== footageRow)
                                return
                            if (transition === PointerDevice.UngrabExclusive)
                                dragProxy.finish(true)
                            else if (transition === PointerDevice.CancelGrabExclusive)
                                dragProxy.finish(false)
                        }
                    }

                    Rectangle {
                        implicitWidth: 80
                        implicitHeight: 45
                        color: Skin.skinSurface2
                        radius: 2
                        Image {
                            objectName: "EditFootageThumbnail" + footageRow.name
                            anchors.fill: parent
                            source: Conv.Picture(footageRow.item.Thumbnail) ?? ""
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        Text {
                            objectName: "EditFootageSoundIcon" + footageRow.name
                            anchors.centerIn: parent
                            text: "\u266A"
                            visible: Conv.SoundIconFor(footageRow.item)
                            color: Skin.skinText
                            font.pixelSize: 22
                        }
                        Text {
                            objectName: "EditFootageMissingIcon" + footageRow.name
                            anchors.centerIn: parent
                            text: "\u26A0"
                            visible: footageRow.missing
                            color: "#D13438"
                            font.pixelSize: 22
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: footageRow.name
                            color: Skin.skinText
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "EditFootageDetail" + footageRow.name
                            Layout.fillWidth: true
                            text: Conv.FootageDetail(footageRow.item)
                            color: footageRow.missing ? "#D13438" : Skin.skinMuted
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
                Button {
                    objectName: "EditLocateFootage" + footageRow.name
                    text: "Locate"
                    flat: true
                    visible: footageRow.missing
                    leftPadding: 6
                    rightPadding: 6
                    Accessible.name: Conv.LocateName(footageRow.name)
                    onClicked: root.video.OnLocateFootageClick(footageRow.item)
                }
                Button {
                    objectName: "EditRemoveFootage" + footageRow.name
                    flat: true
                    implicitWidth: 32
                    Accessible.name: "Remove " + footageRow.name
                    contentItem: Glyph { glyph: "\uE74D"; size: 14 }
                    onClicked: root.video.OnRemoveFootageClick(footageRow.item)
                }
            }
        }

        // Files from other programs: linked where the program offers it, else copied, never moved.
        DropArea {
            id: fileDrop
            objectName: "EditFootageDropArea"
            anchors.fill: parent
            // Answers the other program on entering and on every move (its last answer counts).
            function offer(drag) {
                const action = root.video.FootageDropAction(drag.supportedActions, drag.hasUrls)
                if (action === Qt.IgnoreAction)
                    drag.accepted = false
                else
                    drag.accept(action)
            }
            onEntered: drag => offer(drag)
            onPositionChanged: drag => offer(drag)
            onDropped: drop => {
                const action = root.video.FootageDropAction(drop.supportedActions, drop.hasUrls)
                if (action === Qt.IgnoreAction) {
                    drop.accepted = false
                    return
                }
                root.video.OnFootageDrop(drop.urls)
                drop.accept(action)
            }
        }
        Rectangle {
            objectName: "EditFootageDropCaption"
            anchors.centerIn: parent
            width: dropCaption.implicitWidth + 24
            height: dropCaption.implicitHeight + 12
            radius: 4
            color: Skin.skinAccent
            visible: fileDrop.containsDrag
            Text {
                id: dropCaption
                anchors.centerIn: parent
                text: "Add to the Project"
                color: Skin.skinOnAccent
            }
        }
    }

    VideoEditingGroup {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        vm: root.vm
        main: root.main
    }

    // What a running or finished export and shrink say.
    ColumnLayout {
        objectName: "EditExportStatusPanel"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: root.vm ? Conv.VisibleIf(root.vm.EditExportStatus) : false
        spacing: 4
        StatusLine { objectName: "EditExportStatus"; text: root.vm?.EditExportStatus ?? "" }
        ProgressBar {
            objectName: "EditExportProgress"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: root.vm?.EditExportProgress ?? 0
            visible: root.vm?.EditExporting ?? false
            Accessible.name: "Export progress"
        }
        RowLayout {
            Button {
                objectName: "EditExportCancelButton"
                text: "Cancel"
                visible: root.vm?.EditExporting ?? false
                Accessible.name: "Cancel the export"
                onClicked: root.video.OnEditExportCancelClick()
            }
            Button {
                objectName: "EditExportOpenFolderButton"
                text: "Show in folder"
                visible: root.vm ? Conv.VisibleIf(root.vm.EditExportedFile) : false
                Accessible.name: "Show the exported file in its folder"
                onClicked: root.video.OnEditExportOpenFolderClick()
            }
        }
    }
    ColumnLayout {
        objectName: "ShrinkStatusPanel"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 12
        visible: root.vm ? Conv.VisibleIf(root.vm.ShrinkStatus) : false
        spacing: 4
        StatusLine { objectName: "ShrinkStatus"; text: root.vm?.ShrinkStatus ?? "" }
        ProgressBar {
            objectName: "ShrinkProgress"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: root.vm?.ShrinkProgress ?? 0
            visible: root.vm?.Shrinking ?? false
            Accessible.name: "Shrink progress"
        }
        RowLayout {
            Button {
                objectName: "ShrinkCancelButton"
                text: "Cancel"
                visible: root.vm?.Shrinking ?? false
                Accessible.name: "Cancel the shrink"
                onClicked: root.video.OnShrinkCancelClick()
            }
            Button {
                objectName: "ShrunkShowInFolderButton"
                text: "Show in folder"
                visible: root.vm ? Conv.VisibleIf(root.vm.ShrunkFile) : false
                Accessible.name: "Show the smaller copy in its folder"
                onClicked: root.video.OnShrunkShowInFolderClick()
            }
        }
    }

    // What a drag of a footage row shows under the pointer, above everything in the window.
    Rectangle {
        id: dragProxy
        objectName: "EditFootageDragProxy"
        // The row being dragged, or null.
        property Item source: null
        property alias name: proxyName.text
        property alias picture: proxyPicture.source

        function start(row, at) {
            source = row
            name = row.name
            picture = Conv.Picture(row.item.Thumbnail) ?? ""
            Drag.mimeData = { "Pelmorant.Footage": row.item.Id ?? "" }
            carry(row.item)
            moveTo(at)
            Drag.active = true
        }
        // Hands the timeline the footage row being dragged, or null once the drag ends.
        function carry(item) {
            if (root.timeline)
                root.timeline.DraggedFootage = item
        }
        function moveTo(at) {
            x = at.x - Drag.hotSpot.x
            y = at.y - Drag.hotSpot.y
        }
        // Ends the drag, dropping it where it is or cancelling it, and clears the timeline's slot.
        function finish(dropped) {
            if (!source)
                return
            if (dropped)
                Drag.drop()
            else
                Drag.cancel()
            Drag.active = false
            source = null
            carry(null)
        }

        parent: T.Overlay.overlay
        visible: source !== null
        width: 180
        height: 40
        radius: 4
        color: Skin.skinSurface
        border.color: Skin.skinAccent
        opacity: 0.9
        Drag.dragType: Drag.Internal
        Drag.keys: ["Pelmorant.Footage"]
        Drag.supportedActions: Qt.LinkAction
        Drag.proposedAction: Qt.LinkAction
        Drag.hotSpot.x: 12
        Drag.hotSpot.y: 12
        Row {
            anchors.fill: parent
            anchors.margins: 4
            spacing: 6
            Image {
                id: proxyPicture
                width: 56
                height: 32
                fillMode: Image.PreserveAspectFit
            }
            Text {
                id: proxyName
                width: parent.width - 62
                anchors.verticalCenter: parent.verticalCenter
                color: Skin.skinText
                elide: Text.ElideRight
            }
        }
    }
}
