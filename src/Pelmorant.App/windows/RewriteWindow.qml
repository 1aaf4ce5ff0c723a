import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// The "Rewrite with AI" window: the header with the model badge, the text with its undo and
// redo, what changed, the original, the prompt buttons, the instruction, the hotkey choice, the
// Explain choice, the status line and the buttons. `owner` (RewriteWindow, C++) holds the state
// and takes every action; the keys that act on the whole window are its own too. What the window
// does not show when it opens (what changed, the original, the chip menu, the rings and the
// buttons of a result or a missing model) is made the first time it shows. A window kept between
// openings is set back by resetView before each.
SkinnedWindow {
    id: window
    required property QtObject owner
    // The chip menu, once a chip's menu was first asked for.
    property Menu chipMenu: null
    // A list or menu of the window is open: Escape closes it first.
    readonly property bool popupOpen: (content.item !== null && content.item.listOpen)
                                      || (chipMenu !== null && chipMenu.visible)

    title: "Rewrite with AI"
    minimumWidth: 360
    minimumHeight: 220

    // The type ramp.
    component SubtitleText: Text {
        color: Skin.skinText
        font.pixelSize: 20
        font.weight: Font.DemiBold
    }
    component BodyStrongText: Text {
        color: Skin.skinText
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    component CaptionText: Text {
        color: Skin.skinMuted
        font.pixelSize: 12
    }
    component TextButton: Button {
        Layout.minimumWidth: 100
    }
    component IconButton: Button {
        id: iconButton
        property string glyph
        property string tip
        leftPadding: 8
        rightPadding: 8
        topPadding: 5
        bottomPadding: 5
        background: Rectangle {
            radius: 4
            color: iconButton.down ? Skin.skinSelected : iconButton.hovered ? Skin.skinSurface2 : "transparent"
        }
        contentItem: Item {
            implicitWidth: 13
            implicitHeight: 13
            Glyph {
                anchors.centerIn: parent
                glyph: iconButton.glyph
                size: 13
                color: iconButton.enabled ? Skin.skinText : Skin.skinMuted
            }
        }
        Accessible.name: tip
        ToolTip.text: tip
        ToolTip.visible: hovered
        ToolTip.delay: 500
    }
    component Box: TextArea {
        id: box
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        background: Rectangle {
            radius: 4
            color: Skin.skinSurface
            border.color: box.activeFocus ? Skin.skinAccent : Skin.skinBorder
        }
    }
    // A box that sends its edits to the owner, keeping at most `limit` characters: an insertion
    // past the limit keeps what fits.
    component CappedArea: Box {
        id: area
        property int limit
        property string kept
        signal edited(string text)
        onTextChanged: {
            // The owner's own text, put in by a replacement.
            if (text === kept)
                return
            const cut = window.owner.excess(kept, text, limit)
            if (cut.length === 2) {
                remove(cut[0], cut[1])
                return
            }
            kept = text
            edited(text)
        }
    }
    // Made the first time it is wanted and kept from then on; shown while wanted.
    component Later: Loader {
        property bool wanted
        active: false
        visible: active && wanted
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        // Lets go of what was made, to be made again when next wanted.
        function drop() { active = false }
    }

    // The context menu of the chip it was opened on.
    Component {
        id: chipMenuMaker
        Menu {
            id: menu
            objectName: "RewriteChipMenu"
            property string preset
            MenuItem {
                objectName: "RewriteChipAutoItem"
                text: "Rewrite with this when the hotkey is pressed"
                checkable: true
                checked: menu.preset !== "" && menu.preset === window.owner.autoPreset
                indicator: Text {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2713"
                    visible: parent.checked
                    color: Skin.skinText
                    font.pixelSize: 14
                }
                leftPadding: 28
                onTriggered: window.owner.setAutoPreset(menu.preset, checked)
            }
            MenuItem {
                id: removeItem
                objectName: "RewriteChipRemoveItem"
                text: "Remove button"
                leftPadding: 8
                contentItem: Row {
                    spacing: 8
                    Glyph {
                        glyph: "\uE74D"
                        size: 14
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: removeItem.text
                        color: Skin.skinText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onTriggered: window.owner.removePreset(menu.preset)
            }
        }
    }

    // The content, made once the window's colours are set: each colour set on the window passes
    // to every item below it.
    Loader {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.topMargin: 16
        anchors.rightMargin: 20
        anchors.bottomMargin: 16
        sourceComponent: contentMaker
    }

    Component {
        id: contentMaker
        ColumnLayout {
            id: root
            objectName: "RewriteRoot"
            // The hotkey list is open.
            readonly property bool listOpen: hotkeyChoice.popup.visible
            spacing: 14

            // As the content is when made: no list open, the parts made later not made, the body
            // and the text box scrolled to their start.
            function resetView() {
                hotkeyChoice.popup.close()
                for (const later of [ringLater, settingsLater, copyLater, explanationLater, originalLater])
                    later.drop()
                for (const view of [scroller, textScroller]) {
                    view.contentItem.cancelFlick()
                    view.contentItem.contentX = 0
                    view.contentItem.contentY = 0
                }
            }

            Connections {
                target: window.owner
                function onTextReplaced(text) {
                    textBox.kept = text
                    textBox.text = text
                    textBox.cursorPosition = textBox.length
                }
                function onInstructionReplaced(text) {
                    instructionBox.kept = text
                    instructionBox.text = text
                }
            }

            RowLayout {
                objectName: "RewriteHeader"
                Layout.fillWidth: true
                spacing: 12

                Rectangle {
                    objectName: "RewriteIconTile"
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                    radius: 10
                    color: Skin.skinAccent
                    Glyph {
                        anchors.centerIn: parent
                        glyph: "\uE70F"
                        size: 16
                        color: Skin.skinOnAccent
                    }
                }
                Column {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    SubtitleText {
                        objectName: "RewriteTitle"
                        text: "Rewrite with AI"
                    }
                    CaptionText {
                        text: "Private: runs on this computer"
                    }
                }
                Rectangle {
                    id: badge
                    objectName: "RewriteModelBadge"
                    Layout.alignment: Qt.AlignTop
                    visible: window.owner.hasSession && window.owner.badge !== ""
                    implicitWidth: badgeRow.implicitWidth + 22
                    implicitHeight: Math.max(24, badgeRow.implicitHeight + 6)
                    radius: 12
                    color: Skin.skinSurface2
                    border.color: Skin.skinBorder
                    border.width: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Model: " + window.owner.badge
                    ToolTip.text: "The text model on this computer: " + window.owner.badge
                    ToolTip.visible: badgeHover.hovered
                    ToolTip.delay: 500
                    HoverHandler { id: badgeHover }
                    Row {
                        id: badgeRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Rectangle {
                            width: 8
                            height: 8
                            radius: 4
                            color: "#0F7B0F"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        CaptionText {
                            text: window.owner.badge
                            color: Skin.skinText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }

            ScrollView {
                id: scroller
                objectName: "RewriteScroller"
                Layout.fillWidth: true
                Layout.fillHeight: true
                rightPadding: 12
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    id: body
                    objectName: "RewriteBody"
                    width: scroller.availableWidth
                    visible: window.owner.hasSession
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        BodyStrongText {
                            text: "Text"
                            Layout.alignment: Qt.AlignVCenter
                        }
                        CaptionText {
                            objectName: "RewriteCountLine"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            text: window.owner.countLine
                        }
                        Row {
                            spacing: 2
                            IconButton {
                                objectName: "RewriteUndoButton"
                                glyph: "\uE7A7"
                                tip: "Undo (Ctrl+Z)"
                                enabled: !window.owner.busy
                                onClicked: window.owner.undo()
                            }
                            IconButton {
                                objectName: "RewriteRedoButton"
                                glyph: "\uE7A6"
                                tip: "Redo (Ctrl+Y)"
                                enabled: !window.owner.busy
                                onClicked: window.owner.redo()
                            }
                        }
                    }

                    ScrollView {
                        id: textScroller
                        Layout.fillWidth: true
                        Layout.minimumHeight: 110
                        Layout.maximumHeight: 200
                        Layout.preferredHeight: Math.max(110, Math.min(200, textBox.implicitHeight))
                        CappedArea {
                            id: textBox
                            objectName: "RewriteTextBox"
                            limit: 20000
                            placeholderText: "Type or paste the text to rewrite"
                            enabled: !window.owner.busy
                            Accessible.name: "Text"
                            onEdited: (text) => window.owner.setText(text)
                        }
                    }

                    Later {
                        id: explanationLater
                        Layout.fillWidth: true
                        wanted: window.owner.explanationShown
                        sourceComponent: Expander {
                            objectName: "RewriteExplanation"
                            expanded: true
                            header: "What changed"
                            glyph: "\uE82F"
                            ColumnLayout {
                                width: parent.width
                                spacing: 6
                                BusyIndicator {
                                    objectName: "RewriteExplanationRing"
                                    Layout.preferredWidth: 16
                                    Layout.preferredHeight: 16
                                    running: window.owner.explaining
                                    visible: running
                                }
                                ScrollView {
                                    id: explanationScroller
                                    Layout.fillWidth: true
                                    Layout.maximumHeight: 160
                                    rightPadding: 12
                                    // The text's own height, as it wraps at the width it is given.
                                    contentWidth: availableWidth
                                    contentHeight: explanationText.implicitHeight
                                    TextEdit {
                                        id: explanationText
                                        objectName: "RewriteExplanationText"
                                        width: explanationScroller.availableWidth
                                        text: window.owner.explanationText
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: TextEdit.Wrap
                                        color: Skin.skinText
                                    }
                                }
                        }
                        }
                    }

                    Later {
                        id: originalLater
                        Layout.fillWidth: true
                        wanted: window.owner.originalShown
                        sourceComponent: Expander {
                            objectName: "RewriteOriginal"
                            header: "Original text"
                            ColumnLayout {
                                width: parent.width
                                spacing: 4
                                ScrollView {
                                    Layout.fillWidth: true
                                    Layout.maximumHeight: 120
                                    contentWidth: availableWidth
                                    Box {
                                        objectName: "RewriteOriginalBox"
                                        text: window.owner.originalText
                                        readOnly: true
                                        Accessible.name: "Original text"
                                    }
                                }
                                Button {
                                    id: putBack
                                    objectName: "RewritePutBackLink"
                                    flat: true
                                    topPadding: 4
                                    leftPadding: 0
                                    rightPadding: 0
                                    bottomPadding: 0
                                    enabled: !window.owner.busy
                                    text: window.owner.putBackLabel
                                    contentItem: Text {
                                        text: putBack.text
                                        color: putBack.enabled ? Skin.skinAccent : Skin.skinMuted
                                        font.underline: putBack.hovered
                                    }
                                    background: null
                                    ToolTip.text: window.owner.putBackTooltip
                                    ToolTip.visible: hovered && window.owner.putBackTooltip !== ""
                                    ToolTip.delay: 500
                                    onClicked: window.owner.putBack()
                                }
                        }
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        implicitHeight: Math.max(promptsLabel.implicitHeight, editToggle.implicitHeight)
                        BodyStrongText {
                            id: promptsLabel
                            text: "Prompts"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Button {
                            id: editToggle
                            objectName: "RewriteEditToggle"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: window.owner.presets.length > 0
                            enabled: !window.owner.busy
                            checkable: true
                            checked: window.owner.editMode
                            implicitHeight: 32
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 4
                            bottomPadding: 4
                            background: Rectangle {
                                radius: 16
                                color: editToggle.checked ? Skin.skinAccent : Skin.skinSurface2
                                border.color: Skin.skinBorder
                            }
                            contentItem: Row {
                                spacing: 6
                                Glyph {
                                    glyph: "\uE70F"
                                    size: 12
                                    color: editToggle.checked ? Skin.skinOnAccent : Skin.skinText
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: "Edit"
                                    color: editToggle.checked ? Skin.skinOnAccent : Skin.skinText
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            Accessible.name: "Edit buttons"
                            ToolTip.text: "Remove buttons"
                            ToolTip.visible: hovered
                            ToolTip.delay: 500
                            onToggled: {
                                window.owner.setEditMode(checked)
                                checked = Qt.binding(() => window.owner.editMode)
                            }
                        }
                    }

                    WrapPanel {
                        objectName: "RewritePrompts"
                        Layout.fillWidth: true
                        spacing: 8

                        Repeater {
                            model: window.owner.presets
                            Button {
                                id: chip
                                required property string modelData
                                required property int index
                                readonly property bool isAuto: modelData === window.owner.autoPreset
                                objectName: "RewriteChip" + index
                                checkable: !window.owner.editMode
                                checked: !window.owner.editMode && window.owner.picked.indexOf(modelData) >= 0
                                enabled: !window.owner.busy
                                implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)
                                leftPadding: 14
                                rightPadding: 14
                                topPadding: 4
                                bottomPadding: 4
                                background: Rectangle {
                                    objectName: "RewriteChipFace"
                                    radius: 16
                                    color: chip.checked ? Skin.skinAccent : chip.down ? Skin.skinSelected : Skin.skinSurface2
                                    border.color: Skin.skinBorder
                                }
                                contentItem: Row {
                                    spacing: 6
                                    Glyph {
                                        visible: chip.isAuto
                                        glyph: "\uE945"
                                        size: 12
                                        color: chip.checked ? Skin.skinOnAccent : Skin.skinText
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: chip.modelData
                                        width: Math.min(implicitWidth, 260)
                                        elide: Text.ElideRight
                                        color: chip.checked ? Skin.skinOnAccent : Skin.skinText
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Glyph {
                                        visible: window.owner.editMode
                                        glyph: "\uE711"
                                        size: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                                Accessible.name: window.owner.editMode ? "Remove " + modelData : modelData
                                ToolTip.text: window.owner.editMode ? "Remove \u201C" + modelData + "\u201D"
                                            : isAuto ? modelData + ". The hotkey rewrites with this straight away. Right-click for more."
                                            : modelData + ". Right-click for more."
                                ToolTip.visible: hovered
                                ToolTip.delay: 500
                                onToggled: {
                                    window.owner.togglePicked(modelData, checked)
                                    checked = Qt.binding(() => !window.owner.editMode
                                                         && window.owner.picked.indexOf(chip.modelData) >= 0)
                                }
                                onClicked: if (window.owner.editMode) window.owner.removePreset(modelData)
                                Keys.onMenuPressed: window.openChipMenu(chip)
                                TapHandler {
                                    acceptedButtons: Qt.RightButton
                                    onTapped: window.openChipMenu(chip)
                                }
                            }
                        }
                        Text {
                            objectName: "RewriteNoButtons"
                            visible: window.owner.presets.length === 0
                            text: "No buttons. Type a prompt below and save it as a button."
                            color: Skin.skinMuted
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        CappedArea {
                            id: instructionBox
                            objectName: "RewriteInstructionBox"
                            Layout.fillWidth: true
                            limit: 500
                            wrapMode: TextEdit.NoWrap
                            placeholderText: "Anything else? (optional) e.g. Translate to Turkish"
                            enabled: !window.owner.busy
                            Accessible.name: "Instruction"
                            onEdited: (text) => window.owner.setInstruction(text)
                            // Enter rewrites; the box holds one line.
                            Keys.onReturnPressed: window.owner.submit()
                            Keys.onEnterPressed: window.owner.submit()
                        }
                        Button {
                            id: saveButton
                            objectName: "RewriteSaveButton"
                            enabled: !window.owner.busy
                            contentItem: Row {
                                spacing: 6
                                Glyph {
                                    glyph: "\uE710"
                                    size: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: "Save as button"
                                    color: saveButton.enabled ? Skin.skinText : Skin.skinMuted
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            Accessible.name: "Save as button"
                            ToolTip.text: "Keep what you typed as a prompt button"
                            ToolTip.visible: hovered
                            ToolTip.delay: 500
                            onClicked: window.owner.saveAsButton()
                        }
                    }

                    Row {
                        spacing: 10
                        Text {
                            text: "When the hotkey is pressed"
                            color: Skin.skinText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PlainComboBox {
                            id: hotkeyChoice
                            objectName: "RewriteHotkeyChoice"
                            width: Math.max(240, implicitWidth)
                            model: window.owner.hotkeyChoices
                            currentIndex: window.owner.hotkeyChoice
                            enabled: !window.owner.busy
                            Accessible.name: "When the hotkey is pressed"
                            onActivated: (index) => {
                                window.owner.chooseHotkey(index)
                                currentIndex = Qt.binding(() => window.owner.hotkeyChoice)
                            }
                        }
                    }

                    PlainCheckBox {
                        id: explainChoice
                        objectName: "RewriteExplainChoice"
                        text: "Explain the changes"
                        checked: window.owner.explain
                        ToolTip.text: "After each rewrite, say what changed and why (a grammar rule, a word choice in a translation)"
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        onToggled: {
                            window.owner.setExplain(checked)
                            checked = Qt.binding(() => window.owner.explain)
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10

                Text {
                    objectName: "RewriteStatus"
                    Layout.fillWidth: true
                    text: window.owner.status
                    wrapMode: Text.Wrap
                    color: Skin.skinMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    // The ring keeps its place while it is not running.
                    Later {
                        id: ringLater
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        wanted: window.owner.busy
                        visible: true
                        sourceComponent: BusyIndicator {
                            objectName: "RewriteProgress"
                            running: window.owner.busy
                        }
                    }
                    Later {
                        id: settingsLater
                        Layout.minimumWidth: 100
                        wanted: window.owner.needsModel
                        sourceComponent: Button {
                            objectName: "RewriteOpenSettingsButton"
                            text: "Open Settings"
                            onClicked: window.owner.openSettings()
                        }
                    }
                    Later {
                        id: copyLater
                        Layout.minimumWidth: 100
                        wanted: window.owner.copyShown
                        sourceComponent: Button {
                            objectName: "RewriteCopyButton"
                            text: "Copy"
                            enabled: !window.owner.busy
                            onClicked: window.owner.copyResult()
                        }
                    }
                    TextButton {
                        id: submitButton
                        objectName: "RewriteSubmitButton"
                        text: "Rewrite"
                        visible: window.owner.hasSession
                        enabled: window.owner.hasSession && !window.owner.busy
                        palette.button: Skin.skinAccent
                        palette.buttonText: Skin.skinOnAccent
                        ToolTip.text: "Rewrite (Ctrl+Enter)"
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        onClicked: window.owner.submit()
                    }
                    TextButton {
                        objectName: "RewriteCancelButton"
                        text: window.owner.cancelLabel
                        onClicked: window.owner.cancelOrStop()
                    }
                }
            }
        }
    }

    // As the window is when made, for its next opening: no menu or list open, the focus on no
    // element, the content at its start.
    function resetView() {
        if (chipMenu !== null)
            chipMenu.close()
        if (content.item !== null)
            content.item.resetView()
        contentItem.forceActiveFocus()
    }

    function openChipMenu(chip) {
        if (chipMenu === null) chipMenu = chipMenuMaker.createObject(window)
        chipMenu.preset = chip.modelData
        chipMenu.popup(chip, 0, chip.height)
    }
}
